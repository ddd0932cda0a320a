/*
 * Runs the RTF filter over prepared pages in one call and reports failure in the result rather
 * than by exception. The report is made silent for the run; errors it gathers meanwhile are moved
 * to the filter, and its list is cut back to its earlier length.
 */
#include "exports/rtf/rtf_export_runner.h"

#include <exception>

#include "engine/model/report.h"
#include "exports/rtf/rtf_export.h"

namespace rs::engine {

RtfExportResult ExportRtfFile(const TfrxPreparedPages& pages, TfrxReport* report, const std::string& file_name,
                              const RtfExportSettings& settings) {
  TfrxRTFExport filter;
  filter.FileName = file_name;
  filter.ExportPageBreaks = settings.page_breaks;
  filter.ExportPictures = settings.pictures;
  filter.Wysiwyg = settings.wysiwyg;
  filter.UseFileCache = settings.use_file_cache;
  filter.PageNumbers = settings.page_range;
  // The report gives the title; errors the export meets stay with the filter, so the report
  // neither raises nor keeps them.
  filter.Report = report;
  const bool silent = report ? report->EngineOptions.SilentMode : false;
  const size_t known_errors = report ? report->Errors.size() : 0;
  if (report) report->EngineOptions.SilentMode = true;
  try {
    ExportPages(pages, filter);
  } catch (const std::exception& e) {
    filter.Errors.push_back(e.what());
  }
  if (report) {
    report->EngineOptions.SilentMode = silent;
    // Errors past the saved count are the ones added during the export, so they go to the filter
    // before the list is cut back.
    for (size_t i = known_errors; i < report->Errors.size(); ++i) filter.Errors.push_back(report->Errors[i]);
    report->Errors.resize(known_errors);
  }
  RtfExportResult result;
  result.files = filter.Files;
  // A run with no errors that wrote no file still fails.
  result.ok = filter.Errors.empty() && !result.files.empty();
  if (!filter.Errors.empty()) result.error = filter.Errors.front();
  else if (result.files.empty()) result.error = "nothing was written";
  return result;
}

}  // namespace rs::engine
