// PDF (TfrxPDFExport) as a writer of the format table: its settings from the host's
// configuration (server.exports.pdf.printoptimized, outline, background, htmltags) and one PDF
// file of the job's pages at job.file_name, titled after the report.
#pragma once

#include "exports/formats/output_format.h"

namespace rs::engine {

// The defaults are what `reportserver render` writes.
struct PdfSettings {
  bool background = false;       // draw the page background picture
  bool outline = true;           // bookmarks from the prepared report's outline...
  bool outline_when_shown = false;  // ...only when the report also shows its outline (the server)
  bool html_tags = true;         // memos that allow HTML tags show them as formatting
  bool print_optimized = false;  // rasterised views at three times the resolution
  bool deterministic = false;    // fixed dates and identifier (also with SOURCE_DATE_EPOCH set)
};

// The fonts are always embedded: a PDF without them shows the reader's substitutes, and the
// server's embeddedfonts setting is not one it reads.
PdfSettings ReadPdfSettings(const FormatSettingsSource& settings);

// Never leaves a half-written file behind: a failed export removes it.
ExportResult ExportPdf(const ExportJob& job, const PdfSettings& settings);

}  // namespace rs::engine
