#include "server/reports/export_filters.h"

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "platform/file_system.h"

#include <stdexcept>

namespace rs {
namespace {

// The prepared report in the engine's own format: no filter, the pages are saved as they are.
void ExportPreparedReport(TfrxExportJob& job) {
  if (!job.prepared_bytes) {
    job.report.PreparedPages().SaveToFile(job.file_name);
  } else if (!WriteWholeFile(job.file_name, *job.prepared_bytes)) {
    throw std::runtime_error("cannot write " + job.file_name);
  }
}

}  // namespace

const TfrxExportFilter* TfrxExportFilters::Find(TfrxServerFormat format) const {
  auto it = filters_.find(format);
  return it == filters_.end() ? nullptr : &it->second;
}

const TfrxExportFilters& TfrxExportFilters::Global() {
  static const TfrxExportFilters filters = [] {
    TfrxExportFilters f;
    RegisterBuiltInExportFilters(f);
    return f;
  }();
  return filters;
}

// One line per filter. The settings a filter needs are in job.settings (see output_format.h),
// the file to write in job.file_name; images write per-page files with ".<page>" before the
// extension when job.settings.separate_files is set.
void RegisterBuiltInExportFilters(TfrxExportFilters& filters) {
  filters.Register(sfFRP, ExportPreparedReport);
}

}  // namespace rs
