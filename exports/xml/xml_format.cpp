/*
 * Turns the host's named settings into an XmlSpreadsheetSettings value, then copies that value
 * onto a TfrxXMLExport filter, which RunFilter runs for the job. Reading and exporting are
 * separate calls, so one settings value can serve many exports.
 */
#include "exports/xml/xml_format.h"

#include <algorithm>

#include "exports/formats/run_filter.h"
#include "exports/xml/xml_export.h"

namespace rs::engine {
namespace {

// Unknown or empty text falls through to no split, so a misspelt splittype never fails the read.
TfrxSplitToSheet SplitOf(const std::string& text) {
  if (text == "pages") return TfrxSplitToSheet::ssRPages;
  if (text == "printonprev") return TfrxSplitToSheet::ssPrintOnPrev;
  if (text == "rowscount") return TfrxSplitToSheet::ssRowsCount;
  return TfrxSplitToSheet::ssNotSplit;
}

}  // namespace

XmlSpreadsheetSettings ReadXmlSpreadsheetSettings(const FormatSettingsSource& s) {
  XmlSpreadsheetSettings x;
  x.continuous = s.Flag("continuous");
  x.empty_lines = s.Flag("emptylines");
  x.page_breaks = s.Flag("pagebreaks");
  x.styles = s.Flag("styles");
  x.wysiwyg = s.Flag("wysiwyg");
  x.background = s.Flag("background");
  x.split = SplitOf(s.Text("splittype"));
  if (x.split == TfrxSplitToSheet::ssRowsCount) {
    // Setting the row count is what selects splitting by rows; 0 or less splits not at all.
    x.rows_count = s.Number("splitrowscount", 0);
    // With splittype "rowscount" and splitrowscount 0 or missing, the split ends as ssNotSplit, so
    // the export never sees a row split without a size.
    if (x.rows_count <= 0) x.split = TfrxSplitToSheet::ssNotSplit;
  }
  // A negative maxcells is raised to 0 before the cast, so it cannot wrap round to a huge size_t.
  x.max_cells = static_cast<size_t>(std::max(0, s.Number("maxcells", static_cast<int>(kDefaultMaxGridCells))));
  return x;
}

ExportResult ExportXmlSpreadsheet(const ExportJob& job, const XmlSpreadsheetSettings& settings) {
  TfrxXMLExport filter;
  filter.SuppressPageHeadersFooters = settings.continuous;
  filter.EmptyLines = settings.empty_lines;
  filter.ExportPageBreaks = settings.page_breaks;
  filter.ExportStyles = settings.styles;
  filter.Wysiwyg = settings.wysiwyg;
  filter.Background = settings.background;
  filter.Split = settings.split;
  if (settings.split == TfrxSplitToSheet::ssRowsCount) filter.SetRowsCount(settings.rows_count);
  filter.MaxCells = settings.max_cells;
  ExportResult result;
  // The result names the written file only when the filter succeeded; on failure document keeps
  // ExportResult's default.
  if (RunFilter(filter, job, result)) result.document = job.file_name;
  return result;
}

}  // namespace rs::engine
