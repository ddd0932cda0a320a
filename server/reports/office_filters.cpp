/*
 * Runs the Excel XML and OpenDocument spreadsheet and text filters for a server export job. Each
 * public entry builds an engine filter, copies the job's format settings onto it and hands it to
 * Run. Run sets the page range, file cache and file name options, exports the prepared pages and
 * raises the first error found. The two OpenDocument filters share ExportOpenDocument because they
 * take the same settings, while Excel XML also takes styles and sheet splitting.
 */
#include "server/reports/office_filters.h"

#include <stdexcept>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/odf/odf_export.h"
#include "exports/xml/xml_export.h"
#include "server/reports/export_filters.h"

namespace rs {
namespace {

// Maps the server's split setting onto the engine member of the same name; a value outside the
// four cases falls to ssNotSplit.
engine::TfrxSplitToSheet SplitOf(TfrxSplitType split) {
  switch (split) {
    case TfrxSplitType::ssNotSplit: return engine::TfrxSplitToSheet::ssNotSplit;
    case TfrxSplitType::ssRPages: return engine::TfrxSplitToSheet::ssRPages;
    case TfrxSplitType::ssPrintOnPrev: return engine::TfrxSplitToSheet::ssPrintOnPrev;
    case TfrxSplitType::ssRowsCount: return engine::TfrxSplitToSheet::ssRowsCount;
  }
  return engine::TfrxSplitToSheet::ssNotSplit;
}

// Runs the filter over the report's pages. The filter reads the report's name, author, locale
// and file cache setting and records its errors in the report's list (the server's reports are
// silent); an error it recorded is taken back out and raised.
void Run(TfrxExportJob& job, engine::TfrxCustomExportFilter& filter) {
  // The job holds the report const, but Run must trim the report's error list back, so it needs
  // the report mutable.
  auto& report = const_cast<engine::TfrxReport&>(job.report);
  // Errors the report already had are kept; only those appended after this point count as this
  // export's.
  const size_t errors_before = report.Errors.size();
  filter.ShowProgress = false;
  filter.PageNumbers = job.settings.page_range;
  filter.UseFileCache = job.settings.use_file_cache;
  filter.SuppressPageHeadersFooters = job.settings.suppress_page_headers_footers;
  filter.FileName = job.file_name;
  filter.Report = &report;
  engine::ExportPages(job.report.PreparedPages(), filter);
  // The filter's own first error wins; a report error is used only when the filter recorded none.
  std::string error = !filter.Errors.empty() ? filter.Errors.front() : std::string();
  if (report.Errors.size() > errors_before) {
    if (error.empty()) error = report.Errors[errors_before];
    // Trimming to the old size removes this export's errors from the report: with 2 errors before
    // and 3 after, 2 remain and the third is raised.
    report.Errors.resize(errors_before);
  }
  if (!error.empty()) throw std::runtime_error(error);
}

void ExportOpenDocument(TfrxExportJob& job, engine::TfrxODFExport& filter) {
  const TfrxExportSettings& s = job.settings;
  filter.EmptyLines = s.empty_lines;
  filter.ExportPageBreaks = s.export_page_breaks;
  filter.Wysiwyg = s.wysiwyg;
  filter.Background = s.background;
  filter.MaxCells = static_cast<size_t>(s.max_cells);
  Run(job, filter);
}

}  // namespace

void ExportExcelXml(TfrxExportJob& job) {
  const TfrxExportSettings& s = job.settings;
  engine::TfrxXMLExport filter;
  filter.EmptyLines = s.empty_lines;
  filter.ExportPageBreaks = s.export_page_breaks;
  filter.ExportStyles = s.export_styles;
  filter.Wysiwyg = s.wysiwyg;
  filter.Background = s.background;
  filter.Split = SplitOf(s.split);
  // The row count is passed only for the rows-count split; every other split leaves the filter's
  // own value.
  if (s.split == TfrxSplitType::ssRowsCount) filter.SetRowsCount(s.rows_count);
  filter.MaxCells = static_cast<size_t>(s.max_cells);
  Run(job, filter);
}

void ExportOpenDocumentSpreadsheet(TfrxExportJob& job) {
  engine::TfrxODSExport filter;
  ExportOpenDocument(job, filter);
}

void ExportOpenDocumentText(TfrxExportJob& job) {
  engine::TfrxODTExport filter;
  ExportOpenDocument(job, filter);
}

}  // namespace rs
