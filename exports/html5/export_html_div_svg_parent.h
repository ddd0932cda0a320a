// TExportHTMLDivSVGParent: what the layered HTML filters share: the file being written, the style
// sheet of the export, the picture files, and the chain of object handlers. Each handler looks at
// a page object and either writes it (true) or leaves it to the next; the handler registered
// last is asked first, so a subclass puts its special cases in front of the general ones.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/export/export_filter.h"
#include "exports/html5/css.h"
#include "exports/html5/picture.h"
#include "exports/html5/picture_storage.h"

namespace rs {
class FontService;
}

namespace rs::engine {

using TfrxExportHandler = std::function<bool(const TfrxView&)>;

class TExportHTMLDivSVGParent : public TfrxCustomExportFilter {
 public:
  TExportHTMLDivSVGParent();
  ~TExportHTMLDivSVGParent() override;

  bool Server = false;            // page files named by the server, no document frame
  bool MultiPage = false;         // one file per page (the outline is then left out)
  bool Formatted = false;         // line breaks and comments for reading the output
  TfrxPictureFormat PictureFormat = TfrxPictureFormat::pfPNG;
  bool UnifiedPictures = true;    // picture objects drawn afresh rather than their stored bytes
  bool Navigation = false;        // links to the other pages on each page file
  bool EmbeddedPictures = true;   // pictures as data URIs
  bool EmbeddedCSS = true;        // style sheet inside the document
  bool Outline = false;           // report outline beside the pages (stand-alone single file)

  // Fonts of the pictures drawn; the process-wide service unless set (must outlive the export).
  void SetFontService(FontService& fonts) { fonts_ = &fonts; }

  void ExportObject(const TfrxView& view) override;

 protected:
  void AddHandler(TfrxExportHandler handler);
  FontService& Fonts() const;
  // Raises "Invalid PictureFormat" for a value outside the enumeration.
  void CheckPictureFormat() const;

  // The file being written: `Stream` (not owned) or a file opened through the transport.
  void UseStream(std::ostream* stream);
  void OpenFile(const std::string& name);
  void CloseFile();
  std::ostream& Out() { return *FFilterStream; }
  bool HasFile() const { return FFilterStream != nullptr; }

  // The link of a picture: a data URI with EmbeddedPictures (always in server mode), else the
  // file the picture store wrote.
  std::string PictureSource(const TfrxGraphic& graphic);

  std::ostream* FFilterStream = nullptr;
  bool FOwnsStream = false;
  int FCurrentPage = 0;
  std::unique_ptr<TfrxCSS> FCSS;
  std::unique_ptr<TfrxPictureStorage> FPictures;

 private:
  std::vector<TfrxExportHandler> FHandlers;
  FontService* fonts_ = nullptr;
};

}  // namespace rs::engine
