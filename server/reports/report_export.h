// The export step of a report run: chooses the format's writer for the requested format (see
// output_format.h for the fallback), reads its settings, names the result file and writes it
// into the session folder.
//
// Runs on the report run's thread; reads the configuration store (thread-safe).
#pragma once

#include <string>

#include "engine/export/export_result.h"
#include "exports/formats/export_job.h"
#include "exports/formats/output_format.h"

namespace rs {
namespace engine {
class TfrxReport;
struct BrowserPages;
}  // namespace engine

struct TfrxExportRequest {
  TfrxServerFormat format = sfHTM;
  std::string folder;       // the session folder, no trailing separator
  std::string report_name;  // the template's name relative to the reports folder
  std::string page_range;
  const std::string* prepared_bytes = nullptr;   // the report's pages in FP3 form, when at hand
  engine::ResultView view;                       // how an HTML result is laid out
  const engine::BrowserPages* browser = nullptr; // the session's index page and toolbar
};

// report: prepared. The result names the files written (full paths) and its content type. When
// nothing can be exported (the format and HTML switched off, or no HTML writer) the result has
// no document and says why in its errors. Throws std::exception when a setting is malformed or
// the writer fails (with the writer's first error).
engine::ExportResult ExportReport(const engine::TfrxReport& report, const TfrxExportRequest& request,
                                  const engine::OutputFormats& formats = engine::OutputFormats::BuiltIn());

}  // namespace rs
