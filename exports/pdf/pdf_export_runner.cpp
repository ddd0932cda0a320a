/*
 * Runs one PDF export from settings and turns every outcome into a PdfExportResult. The filter is
 * configured and ExportPages drives it; the filter's files, warnings and errors are then copied
 * out, and any exception becomes the error text.
 */
#include "exports/pdf/pdf_export_runner.h"

#include <unistd.h>

#include <exception>

#include "engine/prepared/prepared_pages.h"
#include "exports/pdf/pdf_export.h"

namespace rs::engine {

PdfExportResult ExportPdf(const TfrxPreparedPages& pages, const PdfSettings& settings, const std::string& file_name) {
  PdfExportResult result;
  try {
    TfrxPDFExport filter;
    filter.EmbeddedFonts = settings.embedded_fonts;
    filter.Background = settings.background;
    filter.Outline = settings.outline;
    filter.HTMLTags = settings.html_tags;
    filter.PrintOptimized = settings.print_optimized;
    filter.PageNumbers = settings.page_range;
    filter.ExportNotPrintable = settings.export_not_printable;
    filter.Title = settings.title;
    filter.Deterministic = settings.deterministic;
    filter.FileName = file_name;
    if (!ExportPages(pages, filter)) {
      result.error = "no file name to export to";
      return result;
    }
    result.files = filter.Files;
    result.warnings = filter.Warnings;
    // Only the first recorded error is reported, and ok stays false whenever any error was
    // recorded.
    if (!filter.Errors.empty()) result.error = filter.Errors.front();
    else result.ok = true;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  // This also runs after an exception, so a partly written file does not remain.
  if (!result.ok) unlink(file_name.c_str());
  return result;
}

}  // namespace rs::engine
