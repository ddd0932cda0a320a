// The RTF export and the RTF document model:
// - the long sample (all_order_lines.fr3, prepared once against the demo database) exported to
//   one RTF document in memory, in pages per second;
// - the document model parsing that document (about 4 MB of RTF), in megabytes per second, and
//   the plain text read from it.
#include <benchmark/benchmark.h>

#include <sstream>

#include "bench/long_report.h"
#include "engine/rtf/rtf_document.h"
#include "engine/rtf/rtf_plain_text.h"
#include "exports/rtf/rtf_export.h"

namespace {

std::string ExportLongReport() {
  std::ostringstream out;
  rs::engine::TfrxRTFExport filter;
  filter.Stream = &out;
  filter.CreationTime = 0;
  rs::engine::ExportPages(LongReport(), filter);
  if (!filter.Errors.empty()) throw std::runtime_error(filter.Errors.front());
  return out.str();
}

void BM_RtfExportLongReport(benchmark::State& state) {
  const auto& pages = LongReport();
  size_t bytes = 0;
  for (auto _ : state) bytes = ExportLongReport().size();
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages.Count() * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_RtfParseLongDocument(benchmark::State& state) {
  const std::string rtf = ExportLongReport();
  for (auto _ : state) {
    const rs::engine::TGmlRtf doc(rtf);
    benchmark::DoNotOptimize(doc.Root().NodesCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(rtf.size() * state.iterations()));
}

void BM_RtfPlainTextLongDocument(benchmark::State& state) {
  const std::string rtf = ExportLongReport();
  for (auto _ : state) benchmark::DoNotOptimize(rs::engine::RtfToPlainText(rtf).size());
  state.SetBytesProcessed(static_cast<int64_t>(rtf.size() * state.iterations()));
}

}  // namespace

BENCHMARK(BM_RtfExportLongReport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RtfParseLongDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfPlainTextLongDocument)->Unit(benchmark::kMillisecond);
