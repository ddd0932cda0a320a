/*
 * Connects the OpenDocument filters to the generic format runner: the flags and the cell budget
 * are read from the settings source, then copied onto a new spreadsheet or text filter, which
 * RunFilter runs for the job.
 */
#include "exports/odf/odf_format.h"

#include <algorithm>
#include <memory>

#include "exports/formats/run_filter.h"
#include "exports/odf/odf_export.h"

namespace rs::engine {

OpenDocumentSettings ReadOpenDocumentSettings(const FormatSettingsSource& s) {
  OpenDocumentSettings o;
  o.continuous = s.Flag("continuous");
  o.empty_lines = s.Flag("emptylines");
  o.page_breaks = s.Flag("pagebreaks");
  o.wysiwyg = s.Flag("wysiwyg");
  o.background = s.Flag("background");
  // A negative "maxcells" is clamped to 0, which means no cell budget; for example, -5 gives 0.
  o.max_cells = static_cast<size_t>(std::max(0, s.Number("maxcells", static_cast<int>(kDefaultMaxGridCells))));
  return o;
}

ExportResult ExportOpenDocument(const ExportJob& job, OdfKind kind, const OpenDocumentSettings& settings) {
  std::unique_ptr<TfrxODFExport> filter;
  if (kind == OdfKind::kText) filter = std::make_unique<TfrxODTExport>();
  else filter = std::make_unique<TfrxODSExport>();
  filter->SuppressPageHeadersFooters = settings.continuous;
  filter->EmptyLines = settings.empty_lines;
  filter->ExportPageBreaks = settings.page_breaks;
  filter->Wysiwyg = settings.wysiwyg;
  filter->Background = settings.background;
  filter->MaxCells = settings.max_cells;
  ExportResult result;
  // The result names the output file only when the filter ran successfully.
  if (RunFilter(*filter, job, result)) result.document = job.file_name;
  return result;
}

FormatWriter OpenDocumentWriter(OdfKind kind) {
  return MakeWriter(ReadOpenDocumentSettings, [kind](const ExportJob& job, const OpenDocumentSettings& s) {
    return ExportOpenDocument(job, kind, s);
  });
}

}  // namespace rs::engine
