/*
 * Loads the prepared pages cached under a run's identifier into a fresh report object, then runs
 * the built-in PDF writer on them with the server's PDF settings.
 */
#include "server/admin/cached_pages_pdf.h"

#include <stdexcept>
#include <string_view>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/formats/export_job.h"
#include "exports/formats/output_format.h"
#include "server/core/config.h"
#include "server/reports/output_format.h"
#include "server/sessions/server_cache.h"

namespace rs {

bool WriteCachedPagesPdf(const std::string& cache_id, const std::string& report_name, const std::string& file) {
  TfrxServerCache* cache = GlobalCache();
  if (!cache || cache_id.empty()) return false;
  engine::TfrxReport report;
  bool loaded = false;
  // The cache calls this with the saved pages; loaded stays false when it never does.
  auto load = [&](std::string_view bytes) {
    report.PreparedPages().LoadSavedStream(bytes);
    loaded = true;
  };
  // A cache miss, no callback or zero pages give false before any file is written.
  if (!cache->GetCachedReportById(load, cache_id) || !loaded || report.PreparedPages().Count() == 0) return false;
  report.ReportOptions.Name = report_name;
  const engine::OutputFormat* pdf = engine::OutputFormats::BuiltIn().ByName("pdf");
  if (!pdf || !pdf->writer) throw std::runtime_error("no PDF writer in this server");
  // The writer is configured with a pointer to these settings, so they stay in scope through the
  // call below.
  const ConfigFormatSettings settings(GlobalConfig(), pdf->section);
  engine::ExportJob job;
  job.pages = &report.PreparedPages();
  job.report = &report;
  job.file_name = file;  // every page: the printer picks the chosen ones
  const engine::ExportResult result = pdf->writer.configure(&settings)(job);
  // A failed export throws with its first error instead of returning false, which stays reserved
  // for cache misses.
  if (!result.ok()) throw std::runtime_error(result.FirstError());
  return true;
}

}  // namespace rs
