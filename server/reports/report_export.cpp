#include "server/reports/report_export.h"

#include <chrono>

#include "engine/model/report.h"
#include "platform/file_system.h"
#include "server/core/config.h"
#include "server/reports/export_filters.h"
#include "server/reports/output_format.h"

namespace rs {
namespace {

bool IsImage(TfrxServerFormat f) { return f == sfJPG || f == sfBMP || f == sfGIF || f == sfTIFF; }
bool IsHtml(TfrxServerFormat f) { return f == sfHTM || f == sfHTMD; }

std::string Slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

TfrxExportOutcome ExportReport(const engine::TfrxReport& report, const TfrxExportRequest& request) {
  return ExportReport(report, request, TfrxExportFilters::Global());
}

TfrxExportOutcome ExportReport(const engine::TfrxReport& report, const TfrxExportRequest& request,
                               const TfrxExportFilters& filters) {
  const TfrxServerFormat format = request.format;
  const std::string& folder = request.folder;
  const TfrxConfig& config = GlobalConfig();
  TfrxExportOutcome outcome;
  const std::optional<TfrxServerFormat> chosen =
      ChooseExportFormat(format, config, [&filters](TfrxServerFormat f) { return filters.Has(f); });
  if (!chosen) {
    outcome.problem = "format not available: the requested format and HTML are switched off";
    return outcome;
  }
  const TfrxExportFilter* filter = filters.Find(*chosen);
  if (!filter) {
    outcome.problem = "format not available: no ";
    outcome.problem.append(*chosen == sfHTM ? "HTML" : "HTML5")
        .append(" export in this server (requested format: ")
        .append(FormatSection(format))
        .append(")");
    return outcome;
  }
  TfrxExportSettings settings = ReadExportSettings(config, *chosen, report.PreviewOptions.OutlineVisible);
  settings.page_range = request.page_range;
  // One stamp for the file the filter writes and the document the answer names.
  const std::string stamp = ResultStamp(std::chrono::system_clock::now());
  const std::string base = ResultBase(request.report_name);
  std::string file_page;
  std::string result_page;
  if (IsHtml(*chosen)) {
    file_page = result_page = std::string(1, '\\').append(config.GetValue("server.http.indexfile"));
  } else {
    const std::string extension = FormatExtension(config, *chosen);
    file_page = ResultPageName(base, stamp, extension);
    result_page = IsImage(*chosen) ? ImageResultPage(base, stamp, extension, settings.separate_files) : file_page;
  }
  ForceDirectories(folder);
  TfrxExportJob job{report, *chosen, settings, folder + Slashes(file_page), request.prepared_bytes, request.html,
                   result_page, {}, {}};
  (*filter)(job);
  outcome.result_page = job.result_page;
  outcome.report_title = job.report_title;
  outcome.body_document = job.body_document;
  outcome.mime = FormatMime(config, *chosen);
  return outcome;
}

}  // namespace rs
