// The export step of a report run: chooses the filter for the requested format, reads its
// settings, names the result file and runs the filter into the session folder.
//
// Runs on the report run's thread; reads the configuration store (thread-safe).
#pragma once

#include <string>

#include "server/core/server_format.h"

namespace rs {
namespace engine {
class TfrxReport;
}
class TfrxExportFilters;

struct TfrxExportOutcome {
  std::string result_page;   // relative to the session folder, beginning with "\"; empty: none
  std::string mime;          // empty: the answer derives the type from the extension
  std::string report_title;
  std::string body_document;  // HTML: the document the index page shows, relative to the session folder
  std::string problem;       // why nothing was exported, when nothing was ("format not available ...")
};

// How the browser is shown an HTML result: the request's flags and the session that holds it.
struct TfrxHtmlView {
  std::string session_id;
  std::string reports_path;  // the resolved reports folder, removed from the report's file name
  bool multipage = false;    // one file per page
  bool navigator = false;    // the toolbar
  bool print = false;        // one printable document that opens the print dialog
};

struct TfrxExportRequest {
  TfrxServerFormat format = sfHTM;
  std::string folder;       // the session folder, no trailing separator
  std::string report_name;  // the template's name relative to the reports folder
  std::string page_range;
  const std::string* prepared_bytes = nullptr;  // the report's pages in FP3 form, when at hand
  TfrxHtmlView html;                            // how an HTML result is shown
};

// report: prepared. Throws std::exception when a setting is malformed or the filter fails.
TfrxExportOutcome ExportReport(const engine::TfrxReport& report, const TfrxExportRequest& request);
TfrxExportOutcome ExportReport(const engine::TfrxReport& report, const TfrxExportRequest& request,
                               const TfrxExportFilters& filters);

}  // namespace rs
