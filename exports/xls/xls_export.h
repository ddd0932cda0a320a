// TfrxBIFFExport: prepared pages as an Excel 97-2003 workbook (.xls): a compound document
// holding the BIFF8 "Workbook" stream and the two document property streams.
//
// Each report page is laid into an export grid (TfrxIEMatrix) and converted into a worksheet
// (TfrxBiffConverter): by default one sheet per page; with SingleSheet every page stacked into
// one sheet (with a page break before each page after the first); with ChunkSize all pages
// stacked and cut into sheets of that many rows. A page wider than 255 columns or longer than
// 65,535 rows goes on in further sheets. With ParallelPages, pages are converted by that many
// worker threads (TDpDraftPool) while the export reads the next ones; sheets keep page order.
//
// Failures: invalid option values raise std::invalid_argument with the message users know; a
// page that fails to convert, on the calling thread or on a worker, fails the export (the
// exception reaches the caller of ExportPages) instead of leaving the page out.
//
// Deterministic output: set CreationTime, or the environment variable SOURCE_DATE_EPOCH, and
// keep ParallelPages at 0 (workers hand out string and format numbers in the order they finish).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/expr/format_settings.h"
#include "engine/export/export_filter.h"
#include "exports/xls/biff_converter.h"

namespace rs {
class FontService;
}

namespace rs::engine {
class TextMeasurer;
class TfrxIEMatrix;
}  // namespace rs::engine

namespace rs::xls {

class TBiffWorkbook;
class TDpDraftPool;
struct TDpDraft;

class TfrxBIFFExport final : public engine::TfrxCustomExportFilter {
 public:
  TfrxBIFFExport();
  ~TfrxBIFFExport() override;

  bool SingleSheet = false;      // every page in one sheet
  bool DeleteEmptyRows = false;  // rows without any object are left out
  bool GridLines = true;
  double Inaccuracy = 10;        // grid edges closer than this merge
  bool FitPages = false;         // shrink columns (and rows) so a sheet fits its paper
  bool Pictures = true;          // pictures become drawings
  bool ExportFormulas = true;    // a text beginning with "=" becomes a formula
  // Document properties.
  std::string Author, Comment, Keywords, Revision, AppName, Subject, Category, Company, Title, Manager;
  int Access = 0;                // the document security property
  // Creation and last-saved time of the document properties, in seconds since 1970 UTC. Unset:
  // SOURCE_DATE_EPOCH when set, else the time of the export.
  std::optional<std::int64_t> CreationTime;

  int ChunkSize() const { return chunk_size_; }
  // Rows per sheet when above 0 (all pages stacked); a negative value raises.
  void SetChunkSize(int rows);
  int ParallelPages() const { return parallel_pages_; }
  // Worker threads converting pages, 0 to 64 (0: on the calling thread); others raise.
  void SetParallelPages(int threads);
  double RowHeightScale() const { return row_height_scale_; }
  // Factor for every row height; 0 or less raises.
  void SetRowHeightScale(double scale);
  const std::string& Password() const { return password_; }
  // Encrypts the workbook when not empty; 256 characters or more raise.
  void SetPassword(const std::string& password);

  // Measurement of the workbook's default font and the drawing of pictures; the process-wide
  // ones unless set (not owned, must outlive the export).
  void SetTextMeasurer(const engine::TextMeasurer& measurer) { measurer_ = &measurer; }
  void SetFontService(FontService& fonts) { fonts_ = &fonts; }

  bool Start() override;
  void StartPage(const engine::TfrxReportPage& page, int index) override;
  void ExportObject(const engine::TfrxView& view) override;
  void FinishPage(const engine::TfrxReportPage& page, int index) override;
  void Finish() override;

 private:
  bool UseParallelPages() const { return parallel_pages_ >= 1 && !SingleSheet; }
  void CreateMatrix();
  TfrxBiffPageOptions BaseOptions() const;
  void AddSheets(std::vector<std::unique_ptr<TBiffSheet>> sheets);
  static void ExportPage(TDpDraft& draft);
  void FinishStacked();
  void WriteDocument();
  std::uint64_t FileTime() const;

  int chunk_size_ = 0;
  int parallel_pages_ = 0;
  double row_height_scale_ = 1;
  std::string password_;
  const engine::TextMeasurer* measurer_ = nullptr;
  FontService* fonts_ = nullptr;
  engine::FormatSettings locale_;
  double zcw_ = 0, tsw_ = 0;
  TfrxPageInfo last_page_;
  std::unique_ptr<TBiffWorkbook> wb_;
  std::unique_ptr<engine::TfrxIEMatrix> matrix_;
  std::unique_ptr<TDpDraftPool> pool_;  // after wb_: its workers use the workbook until joined
};

}  // namespace rs::xls
