// Preparing the long sample report (site/reports/all_order_lines.fr3: one band per order line,
// "Page N of M", a count and a total in the summary, so two passes) against a generated SQLite
// database of 10,000 and 100,000 order lines, with the pages in memory and, for 100,000 lines,
// with the file cache (EngineOptions.UseFileCache, MaxMemSize 10). Reports rows per second and
// the process's peak resident memory while preparing (VmHWM, reset before each run).
// BM_SaveLongReport writes the prepared 100,000-line report as FP3 (SaveToStream) and reports
// how far saving raised the peak above the memory the prepared report already held.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/generated_long_report.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "platform/database_registry.h"

namespace {

using bench::GeneratedLongReport;
using bench::PeakResidentKb;
using bench::ResetPeakResident;
using bench::ResidentKb;

void BM_PrepareLongReport(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  GeneratedLongReport long_report(lines, "bench_prepare_");
  rs::engine::TfrxReport& report = long_report.report;
  report.EngineOptions.UseFileCache = state.range(1) != 0;
  report.EngineOptions.MaxMemSize = 10;
  ResetPeakResident();
  const long before_kb = PeakResidentKb();
  size_t pages = 0;
  for (auto _ : state) {
    if (!report.PrepareReport()) state.SkipWithError(report.ErrorsText().c_str());
    pages = report.PreparedPages().Count();
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["peak_MB"] = PeakResidentKb() / 1024.0;
  state.counters["start_MB"] = before_kb / 1024.0;
}

void BM_SaveLongReport(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  GeneratedLongReport long_report(lines, "bench_save_");
  rs::engine::TfrxReport& report = long_report.report;
  report.EngineOptions.UseFileCache = state.range(1) != 0;
  if (!report.PrepareReport()) state.SkipWithError(report.ErrorsText().c_str());
  size_t bytes = 0;
  long held_kb = 0, peak_kb = 0;
  for (auto _ : state) {
    ResetPeakResident();
    held_kb = ResidentKb();
    const std::string fp3 = report.PreparedPages().SaveToStream();
    bytes = fp3.size();
    peak_kb = std::max(peak_kb, PeakResidentKb());
  }
  state.counters["fp3_MB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["held_MB"] = held_kb / 1024.0;
  state.counters["peak_MB"] = peak_kb / 1024.0;
  state.counters["saving_MB"] = (peak_kb - held_kb) / 1024.0;
}

BENCHMARK(BM_SaveLongReport)
    ->ArgNames({"lines", "file_cache"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK(BM_PrepareLongReport)
    ->ArgNames({"lines", "file_cache"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
