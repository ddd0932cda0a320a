// The XLS export of the long sample (site/reports/all_order_lines.fr3, prepared once against the
// demo database), one sheet per page, with the pages converted on the calling thread (0) or by 1
// and 2 pool threads, in sheet rows per second; and, in the same run, LibreOffice converting the
// same report's rows from CSV to XLS (soffice --convert-to xls, a private profile per run, as a
// batch conversion is started), for the ratio in docs/PERFORMANCE.md. The CSV is LibreOffice's
// own conversion of the report's single-sheet workbook, made once before the timing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/long_report.h"
#include "engine/export/memory_transport.h"
#include "exports/xls/xls_export.h"

namespace {

namespace fs = std::filesystem;
using rs::xls::TfrxBIFFExport;

// Rows of the sheets the long report gives (one per grid row), counted once.
size_t SheetRows(const std::string& file) {
  size_t rows = 0;
  for (size_t at = file.find(std::string("\x08\x02\x10\x00", 4)); at != std::string::npos;
       at = file.find(std::string("\x08\x02\x10\x00", 4), at + 1))
    ++rows;  // ROW record headers (the stream is not encrypted; a false match is very unlikely)
  return rows;
}

std::string ExportToMemory(int threads, bool single_sheet) {
  rs::engine::TfrxMemoryTransport transport;
  TfrxBIFFExport filter;
  filter.SetIOTransport(&transport);
  filter.FileName = "long.xls";
  filter.SetParallelPages(threads);
  filter.SingleSheet = single_sheet;
  rs::engine::ExportPages(LongReport(), filter);
  return transport.files["long.xls"];
}

void BM_XlsExportLongReport(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const size_t rows = SheetRows(ExportToMemory(threads, false));
  for (auto _ : state) benchmark::DoNotOptimize(ExportToMemory(threads, false));
  state.counters["pages"] = static_cast<double>(LongReport().Count());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
}

int Soffice(const fs::path& dir, const std::string& target, const fs::path& input) {
  const std::string command = "soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                              " --headless --norestore --convert-to '" + target + "' --outdir '" + dir.string() + "' '" +
                              input.string() + "' > /dev/null 2>&1";
  return std::system(command.c_str());
}

void BM_LibreOfficeCsvToXls(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("bench_xls_lo_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path single = dir / "long.xls";
  std::ofstream(single, std::ios::binary) << ExportToMemory(0, true);
  if (Soffice(dir, "csv", single) != 0 || !fs::exists(dir / "long.csv")) {
    state.SkipWithError("LibreOffice (soffice) could not convert the report to CSV");
    fs::remove_all(dir);
    return;
  }
  fs::remove(single);
  size_t rows = 0;
  {
    std::ifstream csv(dir / "long.csv");
    for (std::string line; std::getline(csv, line);) ++rows;
  }
  for (auto _ : state) {
    fs::remove(single);
    if (Soffice(dir, "xls", dir / "long.csv") != 0 || !fs::exists(single)) state.SkipWithError("soffice failed");
  }
  fs::remove_all(dir);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows * state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_XlsExportLongReport)->Arg(0)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibreOfficeCsvToXls)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
