#include "exports/html/html_export_runner.h"

#include <exception>

#include "engine/model/report.h"
#include "exports/html/html_export.h"

namespace rs::engine {

HtmlExportResult ExportHtmlFiles(const TfrxPreparedPages& pages, TfrxReport* report, const std::string& file_name,
                                 bool multipage) {
  HtmlExportResult result;
  TfrxHTMLExport filter;
  filter.FileName = file_name;
  filter.Report = nullptr;  // errors collected in filter.Errors; the title comes from ReportTitle below
  filter.Multipage = multipage;
  filter.Navigator = multipage;
  // Without a server to ask again, the navigator's refresh reloads the frame set itself.
  filter.RefreshLink = file_name.substr(file_name.find_last_of('/') + 1);
  try {
    if (report) {
      // The report gives the title; its errors stay with the filter, so nothing raises here.
      const bool silent = report->EngineOptions.SilentMode;
      report->EngineOptions.SilentMode = true;
      filter.Report = report;
      ExportPages(pages, filter);
      report->EngineOptions.SilentMode = silent;
      for (const std::string& e : report->Errors) filter.Errors.push_back(e);
    } else {
      ExportPages(pages, filter);
    }
  } catch (const std::exception& e) {
    filter.Errors.push_back(e.what());
  }
  result.files = filter.Files;
  result.ok = filter.Errors.empty() && !result.files.empty();
  if (!filter.Errors.empty()) result.error = filter.Errors.front();
  else if (result.files.empty()) result.error = "nothing was written";
  return result;
}

}  // namespace rs::engine
