// Pages per second of the image export for the long sample (all_order_lines.fr3, prepared once
// against the demo database): drawing every page at 96 dpi and encoding it as PNG or JPEG, and
// drawing alone, to tell the two costs apart; and both from several threads at once, as concurrent
// picture requests run them (each thread with its own copy of the pages and its own canvases).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "bench/long_report.h"
#include "engine/draw/page_drawer.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/image/image_export_runner.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/database_registry.h"
#include "platform/fonts/font_service.h"

namespace {

namespace fs = std::filesystem;

void Export(benchmark::State& state, rs::engine::ImageFormat format, const char* name) {
  const auto& pages = LongReport();
  const fs::path dir = fs::temp_directory_path() / ("bench_image_" + std::to_string(getpid()));
  fs::create_directories(dir);
  rs::engine::ImageSettings settings;
  for (auto _ : state) {
    const auto result = rs::engine::ExportImages(pages, format, settings, (dir / name).string());
    if (!result.ok()) state.SkipWithError(result.FirstError().c_str());
  }
  fs::remove_all(dir);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages.Count() * state.iterations()), benchmark::Counter::kIsRate);
}

// JPEG pages from every thread of the benchmark at once, each into files of its own.
void BM_ExportJpegConcurrent96(benchmark::State& state) {
  const rs::engine::TfrxPreparedPages pages = LongReport();
  const fs::path dir = fs::temp_directory_path() /
                       ("bench_image_" + std::to_string(getpid()) + "_" + std::to_string(state.thread_index()));
  fs::create_directories(dir);
  rs::engine::ImageSettings settings;
  for (auto _ : state) {
    const auto result = rs::engine::ExportImages(pages, rs::engine::ImageFormat::kJpeg, settings,
                                                 (dir / "page.jpg").string());
    if (!result.ok) state.SkipWithError(result.error.c_str());
  }
  fs::remove_all(dir);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages.Count() * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ExportPng96(benchmark::State& state) { Export(state, rs::engine::ImageFormat::kPng, "page.png"); }
void BM_ExportJpeg96(benchmark::State& state) { Export(state, rs::engine::ImageFormat::kJpeg, "page.jpg"); }

void DrawPages(benchmark::State& state, const rs::engine::TfrxPreparedPages& pages) {
  for (auto _ : state) {
    for (size_t i = 0; i < pages.Count(); ++i) {
      const auto page = pages.GetPage(i);
      rs::RasterCanvas canvas(rs::FontService::Shared(), 794, 1123);
      rs::engine::DrawPage(*page, canvas, 1, 1, 0, 0);
      benchmark::DoNotOptimize(canvas.Width());
    }
  }
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages.Count() * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DrawPages96(benchmark::State& state) { DrawPages(state, LongReport()); }
// Every thread draws its own copy of the pages.
void BM_DrawPagesConcurrent96(benchmark::State& state) { DrawPages(state, rs::engine::TfrxPreparedPages(LongReport())); }

}  // namespace

BENCHMARK(BM_ExportPng96)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportJpeg96)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawPages96)->Unit(benchmark::kMillisecond)->UseRealTime();
// Rates are summed over the threads, against wall time.
BENCHMARK(BM_DrawPagesConcurrent96)->Threads(2)->Threads(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportJpegConcurrent96)->Threads(2)->Threads(8)->Unit(benchmark::kMillisecond)->UseRealTime();
