// Pages per second of the HTML5 layered export for the long sample (all_order_lines.fr3, prepared
// once against the demo database): the stand-alone document written to memory, and the server's
// page files written to a temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "bench/long_report.h"
#include "exports/html5/html5_div_export.h"

namespace {

namespace fs = std::filesystem;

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
