// TfrxHTMLExport: prepared pages as HTML tables. Each page (or all pages stacked) goes through
// the export grid (TfrxIEMatrix): one table cell per grid object with colspan/rowspan, one CSS
// class per grid style, pictures as image files beside the document.
//
// Stand-alone it writes complete documents: FileName (report.html), or with Multipage one file
// per page (report.files/1.html, ...), and with Navigator a frame set in FileName that shows a
// navigator page above the report. With Server it writes fragments (no html/head/body) for the
// server's own pages, which supply the frame set and toolbar through the three callbacks.
//
// File layout for FileName "out/report.html":
//   storage   out/report.files/  (PicsInSameFolder: out/report.)  page files, main, nav, pictures
//   links     report.files/      how the document refers to its pictures (see LinkPrefix)
//
// Every value from the report that reaches the HTML (texts, link URLs, titles, the link target)
// is escaped; a memo's HTML tags come through only when the memo allows them, and then only the
// tags the memo language knows.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/export/export_filter.h"
#include "exports/html/html_pictures.h"
#include "exports/html/html_template_events.h"
#include "platform/image/image.h"

namespace rs {
class FontService;
}

namespace rs::engine {

class TfrxIEMatrix;
class HtmlOutline;
class PictureCache;

// The host stores a picture of type `type` and returns the link the page uses for it.
using TfrxHTMLExportImageEvent =
    std::function<void(const Image& picture, TfrxHTMLPictureType type, std::string& FileName)>;

class TfrxHTMLExport final : public TfrxCustomExportFilter {
 public:
  TfrxHTMLExport();
  ~TfrxHTMLExport() override;

  bool AbsLinks = false;          // link pictures and pages by the storage folder's path
  bool ExportPictures = true;
  bool ExportStyles = true;       // style sheet and class attributes
  bool FixedWidth = true;         // the table gets the report's pixel width
  bool Multipage = false;         // one file per page (the outline is then left out)
  bool Navigator = false;         // frame set with a navigator page
  bool PicsInSameFolder = false;  // every file beside FileName instead of in a ".files" folder
  bool Server = false;            // fragments for the report server
  std::string PrintLink, RefreshLink;  // built-in navigator's print and refresh targets
  bool Background = false;        // the page background picture
  std::string ReportPath;         // removed from the report's file name in the navigator
  bool Centered = false;
  bool EmptyLines = true;
  std::string URLTarget;          // target of hyperlinks
  TfrxHTMLPictureType PictureType = TfrxHTMLPictureType::gpPNG;
  bool Outline = false;           // the report's outline as a tree beside the report
  bool Print = false;             // the page prints itself when it loads
  bool UseTemplates = false;      // frame set, navigator and toolbar from the callbacks
  TfrxHTMLExportGetNavTemplate OnGetNavTemplate;
  TfrxHTMLExportGetMainTemplate OnGetMainTemplate;
  TfrxHTMLExportGetToolbarTemplate OnGetToolbarTemplate;
  TfrxHTMLExportImageEvent OnExportImage;
  std::vector<std::string> HTMLDocumentBegin, HTMLDocumentBody, HTMLDocumentEnd;

  // Fonts for pictures and wrapping; the process-wide ones unless set (must outlive the export).
  void SetFontService(FontService& fonts) { fonts_ = &fonts; }

  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void ExportObject(const TfrxView& view) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

  // The report's name: its Name option, else its file name without folder and extension.
  std::string ReportTitle() const;

 private:
  struct Prefixes {
    std::string storage, link, frame;
  };
  Prefixes MakePrefixes() const;
  FontService& Fonts() const;
  void CreateMatrix();
  void WriteFile(const std::string& name, const std::function<void(std::ostream&)>& write);
  void WriteDocument(std::ostream& out);
  void WriteHead(std::ostream& out);
  void WriteTableHead(std::ostream& out, bool page_break);
  void WriteColumnWidths(std::ostream& out);
  void WriteRows(std::ostream& out);
  std::string ObjectCell(int id);
  std::string CellLink(const std::string& url) const;
  std::string PictureLink(int id);
  std::string StorePicture(const Image& picture, const std::string& base_name);
  std::string BackgroundLink();
  void WriteNavigatorAndFrames();

  Prefixes prefixes_;
  std::unique_ptr<TfrxIEMatrix> matrix_;
  std::unique_ptr<HtmlOutline> outline_;
  int current_page_ = 0;
  int pictures_count_ = 0;
  std::vector<int> stacked_pages_;    // report page index of each page stacked into the grid
  std::unique_ptr<PictureCache> written_pictures_;  // the pictures written, by their pixels
  std::vector<std::string> picture_links_;         // link of each, by written_pictures_ id
  Image back_image_;
  bool back_image_exist_ = false;
  bool use_outline_ = false;
  int write_depth_ = 0;  // files being written, one inside another
  FontService* fonts_ = nullptr;
};

}  // namespace rs::engine
