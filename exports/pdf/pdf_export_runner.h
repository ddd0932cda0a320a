// One call from prepared pages to a PDF file, for the command line and the server.
// Never raises: failures are in the result, and a file left half-written by a failure is removed.
#pragma once

#include <string>
#include <vector>

namespace rs::engine {

class TfrxPreparedPages;

struct PdfSettings {
  bool background = false;      // draw the page background picture
  bool outline = false;         // bookmarks from the report's outline
  bool html_tags = true;
  bool print_optimized = false;
  bool embedded_fonts = true;
  std::string page_range;       // "1,3,5-7"; empty for all pages
  bool export_not_printable = false;
  std::string title;            // the document's title (the report's name)
  bool deterministic = false;   // fixed dates and identifier
};

struct PdfExportResult {
  bool ok = false;
  std::vector<std::string> files;     // the file written
  std::string error;                  // what failed, when not ok
  std::vector<std::string> warnings;  // what did not stop the export
};

PdfExportResult ExportPdf(const TfrxPreparedPages& pages, const PdfSettings& settings, const std::string& file_name);

}  // namespace rs::engine
