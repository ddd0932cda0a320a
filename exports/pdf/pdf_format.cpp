/*
 * Connects PDF export to the format table. Settings come from the host's flags, and ExportPdf
 * configures the filter, runs it through RunFilter and removes the output file when that fails.
 */
#include "exports/pdf/pdf_format.h"

#include <unistd.h>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/formats/run_filter.h"
#include "exports/pdf/pdf_export.h"

namespace rs::engine {

PdfSettings ReadPdfSettings(const FormatSettingsSource& settings) {
  PdfSettings s;
  s.background = settings.Flag("background");
  s.outline = settings.Flag("outline");
  // With this set, bookmarks appear only when the report also shows its outline.
  s.outline_when_shown = true;
  s.html_tags = settings.Flag("htmltags");
  s.print_optimized = settings.Flag("printoptimized");
  return s;
}

ExportResult ExportPdf(const ExportJob& job, const PdfSettings& settings) {
  TfrxPDFExport filter;
  filter.EmbeddedFonts = true;
  filter.Background = settings.background;
  // With outline_when_shown and no report, no outline is written.
  filter.Outline = settings.outline && (!settings.outline_when_shown || (job.report && job.report->PreviewOptions.OutlineVisible));
  filter.HTMLTags = settings.html_tags;
  filter.PrintOptimized = settings.print_optimized;
  filter.Deterministic = settings.deterministic;
  if (job.report) filter.Title = job.report->ReportOptions.Name;
  ExportResult result;
  if (RunFilter(filter, job, result)) {
    result.document = job.file_name;
  } else {
    // Clearing the list keeps a failed result from naming the removed file.
    unlink(job.file_name.c_str());
    result.files.clear();
  }
  result.title = filter.Title;
  return result;
}

}  // namespace rs::engine
