// CSV and plain text exports of the long sample (all_order_lines.fr3, 80 pages, prepared once
// against the demo database), written into memory: output lines (rows) per second, the figure a
// data export is judged by. Loading each page back from the prepared pages is included, as in
// every export.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>

#include "bench/long_report.h"
#include "exports/csv/csv_export.h"
#include "exports/txt/simple_text_export.h"

namespace {

template <class Filter>
void ExportLongReport(benchmark::State& state, Filter& filter) {
  const auto& pages = LongReport();
  size_t rows = 0, bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    filter.Stream = &out;
    if (!rs::engine::ExportPages(pages, filter)) state.SkipWithError("export refused");
    const std::string text = out.str();
    rows = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    bytes = text.size();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CsvLongReport(benchmark::State& state) {
  rs::engine::TfrxCSVExport filter;
  filter.Separator = ";";
  filter.UTF8 = true;
  ExportLongReport(state, filter);
}

void BM_TxtLongReport(benchmark::State& state) {
  rs::engine::TfrxSimpleTextExport filter;
  filter.UTF8 = true;
  ExportLongReport(state, filter);
}

}  // namespace

BENCHMARK(BM_CsvLongReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TxtLongReport)->Unit(benchmark::kMillisecond);
