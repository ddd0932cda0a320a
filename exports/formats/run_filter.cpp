/*
 * Copies the job's file, page range, cache option and report into a filter, runs it over the
 * pages, and hands its files and errors to the result; a thrown exception becomes one more error.
 */
#include "exports/formats/run_filter.h"

#include <exception>

namespace rs::engine {

bool RunFilter(TfrxCustomExportFilter& filter, const ExportJob& job, ExportResult& result) {
  filter.FileName = job.file_name;
  filter.PageNumbers = job.page_range;
  filter.UseFileCache = job.use_file_cache;
  filter.Report = job.report;
  try {
    if (!ExportPages(*job.pages, filter) && filter.Errors.empty()) filter.Errors.push_back("cannot write " + job.file_name);
  } catch (const std::exception& e) {
    filter.Errors.push_back(e.what());
  }
  result.files = filter.Files;
  result.errors = filter.Errors;
  return result.ok();
}

}  // namespace rs::engine
