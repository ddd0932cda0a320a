// The OpenDocument filters: TfrxODSExport writes a spreadsheet (.ods), TfrxODTExport a text
// document (.odt). Both are TfrxODFExport: the pages are stacked into one export grid
// (TfrxIEMatrix), which becomes one table for the whole report or one per page (SingleSheet) in
// content.xml; styles.xml gets a page layout per distinct page size, and the package is completed
// with meta.xml, settings.xml, a thumbnail of the first page, the pictures and the manifest.
//
// Output goes to Stream or to FileName through the transport. A grid larger than MaxCells, and
// any failure to write, is reported through HandleError (the report's error list); the file is
// then not written, or incomplete. With SOURCE_DATE_EPOCH set, the same report gives the same
// bytes (see platform/document_time.h).
#pragma once

#include <memory>
#include <string>

#include "engine/export/export_filter.h"
#include "exports/matrix/grid_limits.h"
#include "exports/odf/odf_package.h"
#include "platform/document_time.h"

namespace rs {
class FontService;
class RasterCanvas;
}

namespace rs::engine {

class OdfPageLayouts;
class TfrxIEMatrix;

class TfrxODFExport : public TfrxCustomExportFilter {
 public:
  ~TfrxODFExport() override;

  bool ExportPageBreaks = true;  // each report page begins a printed page
  bool Wysiwyg = true;           // a fine grid (edges 0.5 apart merge) rather than a coarse one (10)
  bool SingleSheet = true;       // one table for the whole report, else one per page
  bool Background = true;        // the page background, with EmptyLines only
  bool EmptyLines = true;        // keep rows without any object
  std::string Creator = "VivoRedevo";
  std::string Language = "en";   // "en", or with a country: "en-GB"
  OdfPictureType PictureType = OdfPictureType::kPng;
  DocumentTime CreationTime = CurrentDocumentTime();
  std::string PageWord = "Page";  // tables are named "Page 1", "Page 2", ...
  size_t MaxCells = kDefaultMaxGridCells;  // the grid budget; 0: none

  OdfKind ExportType() const { return kind_; }
  // Fonts for pictures and the thumbnail; the process-wide ones unless set (must outlive the
  // export).
  void SetFontService(FontService& fonts) { fonts_ = &fonts; }

  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void ExportObject(const TfrxView& view) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

 protected:
  explicit TfrxODFExport(OdfKind kind);

 private:
  FontService& Fonts() const;
  void WriteTo(std::ostream& out, TfrxIEMatrix& matrix);

  OdfKind kind_;
  FontService* fonts_ = nullptr;
  std::unique_ptr<TfrxIEMatrix> matrix_;
  std::unique_ptr<OdfPageLayouts> layouts_;
  std::unique_ptr<RasterCanvas> thumbnail_;  // drawn while the first page is exported
  bool first_page_ = true;
  int stacked_ = 0;           // pages stacked into the grid so far
  int largest_page_ = 0;      // the stacked page whose layout the single table takes
  double first_width_ = 0, first_height_ = 0;
};

class TfrxODSExport final : public TfrxODFExport {
 public:
  TfrxODSExport();
};

class TfrxODTExport final : public TfrxODFExport {
 public:
  TfrxODTExport();
};

}  // namespace rs::engine
