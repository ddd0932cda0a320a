// The export grid and the HTML table export:
// - matrix Prepare for one page of 2,000 text objects (a 20-column table of 100 rows with a
//   frame each, as a dense listing page looks), objects added anew each iteration;
// - matrix Prepare for the long sample (all_order_lines.fr3, prepared once against the demo
//   database) with all its pages stacked into one grid, as the single-file HTML export does;
// - HTML export of the long sample, single file and one file per page, in pages per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "bench/long_report.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/html/html_export.h"
#include "exports/matrix/ie_matrix.h"
#include "platform/database_registry.h"

namespace {

namespace fs = std::filesystem;
using rs::engine::TfrxIEMatrix;

// The options the HTML export sets.
void HtmlOptions(TfrxIEMatrix& m) {
  m.Inaccuracy = 0.5;
  m.RotatedAsImage = m.FramesOptimization = m.RichText = m.PlainRich = true;
}

void BM_MatrixPrepare2000Objects(benchmark::State& state) {
  std::vector<rs::engine::TfrxMemoView> memos(2000);
  for (int i = 0; i < 2000; ++i) {
    auto& m = memos[i];
    m.Left = 20 + (i % 20) * 36.5;
    m.Top = 40 + (i / 20) * 10.2;
    m.Width = 36.5;
    m.Height = 10.2;
    m.Text = "Cell " + std::to_string(i);
    m.Frame.Typ = rs::engine::ftLeft | rs::engine::ftRight | rs::engine::ftTop | rs::engine::ftBottom;
  }
  for (auto _ : state) {
    TfrxIEMatrix m;
    HtmlOptions(m);
    for (const auto& memo : memos) m.AddObject(memo);
    m.Prepare();
    benchmark::DoNotOptimize(m.GetCell(5, 5));
  }
  state.counters["objects/s"] = benchmark::Counter(2000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MatrixPrepareLongReportStacked(benchmark::State& state) {
  const auto& pages = LongReport();
  std::vector<std::unique_ptr<rs::engine::TfrxReportPage>> loaded;
  for (size_t i = 0; i < pages.Count(); ++i) loaded.push_back(pages.GetPage(i));
  size_t objects = 0;
  for (auto _ : state) {
    TfrxIEMatrix m;
    HtmlOptions(m);
    for (size_t i = 0; i < loaded.size(); ++i) {
      rs::engine::ForEachDescendant(*loaded[i], [&](const rs::engine::TfrxComponent& c) {
        if (auto* v = dynamic_cast<const rs::engine::TfrxView*>(&c)) m.AddObject(*v);
      });
      const auto& p = *loaded[i];
      m.AddPage(p.Orientation, p.Width, p.Height, 0, 0, 0, 0, false, static_cast<int>(i));
    }
    m.Prepare();
    objects = static_cast<size_t>(m.GetObjectsCount());
  }
  state.counters["pages"] = static_cast<double>(pages.Count());
  state.counters["objects"] = static_cast<double>(objects);
}

void BM_HtmlExportLongReport(benchmark::State& state) {
  const auto& pages = LongReport();
  const fs::path dir = fs::temp_directory_path() / ("bench_html_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (auto _ : state) {
    rs::engine::TfrxHTMLExport filter;
    filter.FileName = (dir / "report.html").string();
    filter.Multipage = state.range(0) != 0;
    rs::engine::ExportPages(pages, filter);
    if (!filter.Errors.empty()) state.SkipWithError(filter.Errors.front().c_str());
  }
  fs::remove_all(dir);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages.Count() * state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_MatrixPrepare2000Objects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixPrepareLongReportStacked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HtmlExportLongReport)->Arg(0)->Arg(1)->ArgName("multipage")->Unit(benchmark::kMillisecond)->UseRealTime();
