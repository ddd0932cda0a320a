/*
 * Writes the prepared pages in the engine's own format, reusing the host's serialised bytes when
 * it has them; on success that file is the result's only file and its document.
 */
#include "exports/fp3/fp3_format.h"

#include <exception>

#include "engine/prepared/prepared_pages.h"
#include "platform/file_system.h"

namespace rs::engine {

Fp3Settings ReadFp3Settings(const FormatSettingsSource&) { return {}; }

ExportResult ExportPreparedReport(const ExportJob& job, const Fp3Settings&) {
  ExportResult result;
  try {
    if (!job.prepared_bytes) {
      job.pages->SaveToFile(job.file_name);
    } else if (!WriteWholeFile(job.file_name, *job.prepared_bytes)) {
      result.errors.push_back("cannot write " + job.file_name);
      return result;
    }
  } catch (const std::exception& e) {
    result.errors.push_back(e.what());
    return result;
  }
  result.files.push_back(job.file_name);
  result.document = job.file_name;
  result.page_count = job.pages->Count();
  return result;
}

}  // namespace rs::engine
