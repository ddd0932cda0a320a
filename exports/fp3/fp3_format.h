// The prepared report itself as a format of the format table: no filter, the pages are saved in
// the engine's own format (engine/prepared/fp3.h). It has no settings.
#pragma once

#include "exports/formats/output_format.h"

namespace rs::engine {

struct Fp3Settings {};

Fp3Settings ReadFp3Settings(const FormatSettingsSource& settings);

// Writes job.prepared_bytes as they are when the host has them, else saves job.pages.
ExportResult ExportPreparedReport(const ExportJob& job, const Fp3Settings& settings);

}  // namespace rs::engine
