// The common part of a format's export: one export filter run over the job's pages.
#pragma once

#include "engine/export/export_filter.h"
#include "engine/export/export_result.h"
#include "exports/formats/export_job.h"

namespace rs::engine {

// Sets the filter's FileName, PageNumbers, UseFileCache and Report from the job, runs the calling
// protocol, and puts the files the filter wrote and the errors it recorded (or raised) into
// `result`. A filter that refuses to start ("cannot write" the file) is an error too. True when
// the result has no errors.
bool RunFilter(TfrxCustomExportFilter& filter, const ExportJob& job, ExportResult& result);

}  // namespace rs::engine
