/*
 * Carries out the export step of a run. It chooses the writer through ChooseExportFormat and
 * configures it from the section's settings. It then names the result file, creates the session
 * folder and runs the writer on one ExportJob built from the report and the request. An
 * unavailable format returns a result that holds only the reason, while a writer failure is
 * thrown.
 */
#include "server/reports/report_export.h"

#include <chrono>
#include <stdexcept>

#include "engine/model/report.h"
#include "platform/file_names.h"
#include "platform/file_system.h"
#include "server/core/config.h"
#include "server/reports/output_format.h"

namespace rs {
namespace {

// The result has no files or document, only the reason, so the caller can answer without catching
// an exception.
engine::ExportResult NotAvailable(std::string why) {
  engine::ExportResult result;
  result.errors.push_back(std::move(why));
  return result;
}

}  // namespace

engine::ExportResult ExportReport(const engine::TfrxReport& report, const TfrxExportRequest& request,
                                  const engine::OutputFormats& formats) {
  const TfrxConfig& config = GlobalConfig();
  const engine::OutputFormat* chosen = ChooseExportFormat(request.format, config, formats);
  if (!chosen) return NotAvailable("format not available: the requested format and HTML are switched off");
  // The chosen row can be the HTML fallback without a built writer. The message names the missing
  // HTML kind and the requested format's section, which is empty when the code has no row.
  if (!chosen->writer) {
    const engine::OutputFormat* requested = formats.ByCode(request.format);
    std::string why = "format not available: no ";
    why.append(*chosen->code == sfHTM ? "HTML" : "HTML5")
        .append(" export in this server (requested format: ")
        .append(requested ? requested->section : "")
        .append(")");
    return NotAvailable(std::move(why));
  }
  const ConfigFormatSettings settings(config, chosen->section);
  const engine::FormatExport write = chosen->writer.configure(&settings);
  // One stamp for the file the writer writes and the document the answer names.
  std::string file_page;
  // A browser result is written as the site's index file in the session folder, so it takes no
  // stamp or extension.
  if (chosen->browser_result) {
    file_page = std::string(1, '\\').append(config.GetValue("server.http.indexfile"));
  } else {
    file_page = ResultPageName(ResultBase(request.report_name), ResultStamp(std::chrono::system_clock::now()),
                               FormatExtension(config, *chosen));
  }
  // The folder is created before the writer runs, because job.file_name points into it.
  ForceDirectories(request.folder);
  engine::ExportJob job;
  job.pages = &report.PreparedPages();
  job.report = &report;
  job.file_name = request.folder + Slashes(file_page);
  job.page_range = request.page_range;
  job.use_file_cache = config.GetBool("server.reports.usefilecache");
  job.prepared_bytes = request.prepared_bytes;
  job.view = request.view;
  job.browser = request.browser;
  engine::ExportResult result = write(job);
  // A writer failure becomes an exception carrying its first error, unlike the not-available cases
  // above, which return.
  if (!result.ok()) throw std::runtime_error(result.FirstError());
  // The content type comes from the row or the section's mimetype setting, after the writer has
  // succeeded.
  result.mime = FormatMime(config, *chosen);
  return result;
}

}  // namespace rs
