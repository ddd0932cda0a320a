// Pages per second of the HTML5 layered export for the long sample (all_order_lines.fr3, prepared
// once against the demo database): the stand-alone document written to memory, and the server's
// page files written to a temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/html5/html5_div_export.h"
#include "platform/database_registry.h"

namespace {

namespace fs = std::filesystem;

const rs::engine::TfrxPreparedPages& LongReport() {
  static const rs::engine::TfrxPreparedPages pages = [] {
    rs::db::ConnectionRegistry::Global().Register("demo", {"sqlite3", RS_SOURCE_DIR "/site/data/demo.sqlite"});
    rs::engine::TfrxReport report;
    report.LoadFromFile(RS_SOURCE_DIR "/site/reports/all_order_lines.fr3");
    report.EngineOptions.SilentMode = true;
    if (!report.PrepareReport()) throw std::runtime_error(report.ErrorsText());
    return report.PreparedPages();
  }();
  return pages;
}

void Rate(benchmark::State& state, size_t pages) {
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Html5Document(benchmark::State& state) {
  const auto& pages = LongReport();
  size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    rs::engine::TfrxHTML5DivExport filter;
    filter.Stream = &out;
    rs::engine::ExportPages(pages, filter);
    bytes = out.str().size();
  }
  Rate(state, pages.Count());
  state.counters["bytes/page"] = static_cast<double>(bytes) / static_cast<double>(pages.Count());
}

void BM_Html5ServerPages(benchmark::State& state) {
  const auto& pages = LongReport();
  const fs::path dir = fs::temp_directory_path() / ("bench_html5_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (auto _ : state) {
    rs::engine::TfrxHTML5DivExport filter;
    filter.Server = true;
    filter.FileName = (dir / "result.html").string();
    rs::engine::ExportPages(pages, filter);
  }
  fs::remove_all(dir);
  Rate(state, pages.Count());
}

}  // namespace

BENCHMARK(BM_Html5Document)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Html5ServerPages)->Unit(benchmark::kMillisecond)->UseRealTime();
