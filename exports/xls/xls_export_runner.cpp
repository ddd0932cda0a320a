/*
 * Runs a TfrxBIFFExport over prepared pages with the given settings and reports the outcome as a
 * result instead of an exception.
 */
#include "exports/xls/xls_export_runner.h"

#include <exception>

#include "exports/xls/xls_export.h"

namespace rs::xls {

XlsExportResult ExportXls(const engine::TfrxPreparedPages& pages, const XlsSettings& settings, const std::string& file_name) {
  XlsExportResult result;
  TfrxBIFFExport filter;
  filter.FileName = file_name;
  filter.PageNumbers = settings.page_range;
  filter.UseFileCache = settings.use_file_cache;
  try {
    // Setters raise on invalid values; every std::exception, from them or from the export, becomes
    // the filter's first error.
    filter.SetParallelPages(settings.parallel_pages);
    filter.SetChunkSize(settings.chunk_size);
    filter.SingleSheet = settings.single_sheet;
    engine::ExportPages(pages, filter);
  } catch (const std::exception& e) {
    filter.Errors.push_back(e.what());
  }
  result.files = filter.Files;
  // Success needs both no error and at least one file written.
  result.ok = filter.Errors.empty() && !result.files.empty();
  if (!filter.Errors.empty()) result.error = filter.Errors.front();
  else if (result.files.empty()) result.error = "nothing was written";
  return result;
}

}  // namespace rs::xls
