// TfrxPDFExport: the prepared pages of a report as one PDF file (ISO 32000-1, version 1.7),
// written front to back in one pass without any PDF library.
//
// Every view is drawn by the same drawing code as the raster pictures (engine/draw), onto a
// canvas that writes PDF content (pdf_canvas.h), so a PDF page shows what the picture of the page
// shows: text as real text in embedded TrueType subsets (extractable through ToUnicode maps),
// lines, frames and fills as vectors. Views are dispatched as follows:
//   1. memos that are neither turned nor character-spaced nor tagged, lines and shapes: drawn
//      directly;
//   2. pictures: a JPEG as it is (DCT filter), any other picture as Flate-compressed samples;
//   3. views that may be exported as vectors (barcodes, check boxes, rich text, turned or tagged
//      memos, ...): recorded as a metafile and played back onto the page, the vector translator;
//   4. the rest (AllowVectorExport off): rasterised into an image.
// Hyperlinks become link annotations, the report's outline the bookmarks (Outline). Page-size
// and orientation come from each report page.
//
// Output is reproducible with Deterministic (or the environment variable SOURCE_DATE_EPOCH,
// seconds since 1970): the dates are that time in UTC and the file identifier is the MD5 of the
// file's content instead of a fresh random one.
//
// Thread safety: one filter per export; several exports may run at once on different threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/export/export_filter.h"

namespace rs {
class FontService;
}

namespace rs::pdf {
class PdfCanvas;
class PdfContent;
class PdfDocument;
class PdfPageResources;
struct PdfLink;
}  // namespace rs::pdf

namespace rs::engine {

class TfrxPictureView;

class TfrxPDFExport : public TfrxCustomExportFilter {
 public:
  TfrxPDFExport();
  ~TfrxPDFExport() override;

  bool Compressed = true;        // Flate-compress content streams and font files
  bool EmbeddedFonts = false;    // embed the font subsets (the server always does)
  bool PrintOptimized = false;   // rasterised objects at three times the resolution
  bool Outline = false;          // the report's outline as bookmarks
  bool Background = false;       // draw the page background picture
  bool HTMLTags = true;          // stored; memos decide by their own AllowHTMLTags
  int Quality = 95;              // stored; rasterised objects are written losslessly
  bool Transparency = false;     // stored
  bool Deterministic = false;    // fixed dates and identifier (see above)
  std::string Title;
  std::string Author = "VivoRedevo";
  std::string Subject = "VivoRedevo PDF export";
  std::string Keywords;
  std::string Creator = "reportserver";
  std::string Producer;
  bool HideToolbar = false, HideMenubar = false, HideWindowUI = false, FitWindow = false, CenterWindow = false;
  bool PrintScaling = false;     // false: viewers are asked not to scale when printing

  // Notes that did not stop the export (a font table with a wrong checksum, a metafile that
  // could not be played to its end).
  std::vector<std::string> Warnings;

  // Fonts of the drawing; the process-wide service unless set (must outlive the export).
  void SetFontService(FontService& fonts) { fonts_ = &fonts; }

  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void ExportObject(const TfrxView& view) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

 private:
  struct Page;
  FontService& Fonts() const;
  bool IsDeterministic() const;
  void AddLink(const TfrxView& view);
  void DrawPicture(const TfrxPictureView& picture);
  void DrawVector(const TfrxView& view);
  void DrawRaster(const TfrxView& view);
  int WriteInfo();
  int WriteCatalog(int outline);
  void Release();

  FontService* fonts_ = nullptr;
  std::ostream* out_ = nullptr;
  bool own_stream_ = false;
  std::unique_ptr<pdf::PdfDocument> document_;
  std::unique_ptr<Page> page_;
  int pages_root_ = 0;
  std::vector<int> page_numbers_;                      // page objects in order
  std::vector<std::pair<int, double>> exported_;       // by report page index: object, height in points
  std::vector<pdf::PdfLink> links_;
};

}  // namespace rs::engine
