// Shaping throughput: glyphs per second through the shared shaper (itemizing, fallback, HarfBuzz).
#include <benchmark/benchmark.h>

#include "platform/fonts/font_service.h"
#include "platform/fonts/text_shaper.h"

namespace {

// Shapes the text once before timing to count its glyphs, then reshapes the same text with the
// same request in each iteration; the kIsRate counter divides glyphs times iterations by elapsed
// time, so 90 glyphs over 1,000 iterations in 0.5 s reports 180,000 glyphs/s.
void Shape(benchmark::State& state, const char* family, const char* text) {
  rs::FontService& fonts = rs::FontService::Shared();
  rs::FontRequest request{family};
  std::size_t glyphs = rs::ShapeText(fonts, request, text, 13.333).GlyphCount();
  for (auto _ : state) benchmark::DoNotOptimize(rs::ShapeText(fonts, request, text, 13.333));
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ShapeLatinLine(benchmark::State& state) {
  Shape(state, "Arial", "Invoice 2020-11-04 Customer: Example Trading Company Ltd. Total amount due 12,345.67 EUR");
}
// The same Arial request for a line mixing Latin and Chinese text.
void BM_ShapeMixedChineseLine(benchmark::State& state) {
  Shape(state, "Arial", "Order 4711 訂單總計 Customer 客戶名稱 台北市 Total 12,345 元 Delivered 已出貨");
}
void BM_ShapeHebrewLine(benchmark::State& state) {
  Shape(state, "Arial", "Report \u05d3\u05d5\u05d7 \u05de\u05db\u05d9\u05e8\u05d5\u05ea 2020 total \u05e1\u05da \u05d4\u05db\u05dc 12,345");
}

}  // namespace

BENCHMARK(BM_ShapeLatinLine);
BENCHMARK(BM_ShapeMixedChineseLine);
BENCHMARK(BM_ShapeHebrewLine);
// Supplies main for this benchmark binary.
BENCHMARK_MAIN();
