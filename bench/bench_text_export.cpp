// CSV and plain text exports of the long sample (all_order_lines.fr3, 80 pages, prepared once
// against the demo database), written into memory: output lines (rows) per second, the figure a
// data export is judged by. BM_*LongReport run the whole export, loading each page back from the
// prepared pages (parsing its XML) as every export does; BM_*LoadedPages feed pages loaded once
// beforehand through the same calls, which measures the filter and the export grid alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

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

// The export protocol over pages loaded once: what the filter itself costs.
template <class Filter>
void ExportLoadedPages(benchmark::State& state, Filter& filter) {
  const auto& pages = LongReport();
  std::vector<std::unique_ptr<rs::engine::TfrxReportPage>> loaded;
  for (size_t i = 0; i < pages.Count(); ++i) loaded.push_back(pages.GetPage(i));
  size_t rows = 0;
  for (auto _ : state) {
    std::ostringstream out;
    filter.Stream = &out;
    filter.SetPages(&pages);
    if (!filter.Start()) state.SkipWithError("export refused");
    for (size_t i = 0; i < loaded.size(); ++i) {
      filter.StartPage(*loaded[i], static_cast<int>(i));
      rs::engine::ForEachDescendant(*loaded[i], [&](const rs::engine::TfrxComponent& c) {
        if (auto* view = dynamic_cast<const rs::engine::TfrxView*>(&c); view && view->ExportVisible())
          filter.ExportObject(*view);
      });
      filter.FinishPage(*loaded[i], static_cast<int>(i));
    }
    filter.Finish();
    const std::string text = out.str();
    rows = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CsvLoadedPages(benchmark::State& state) {
  rs::engine::TfrxCSVExport filter;
  filter.Separator = ";";
  filter.UTF8 = true;
  ExportLoadedPages(state, filter);
}

void BM_TxtLoadedPages(benchmark::State& state) {
  rs::engine::TfrxSimpleTextExport filter;
  filter.UTF8 = true;
  ExportLoadedPages(state, filter);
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
BENCHMARK(BM_CsvLoadedPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TxtLoadedPages)->Unit(benchmark::kMillisecond);
