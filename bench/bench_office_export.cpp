// The spreadsheet and document exports of the long sample (all_order_lines.fr3, prepared once
// against the demo database), in grid rows per second:
// - Excel XML, OpenDocument spreadsheet and text, each written whole into memory;
// - for comparison, LibreOffice (headless, a private profile) converting a CSV of the same grid to
//   an OpenDocument spreadsheet, and the same for a one-line CSV, which is LibreOffice's start-up
//   alone; one conversion per iteration.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/long_report.h"
#include "engine/export/export_filter.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/odf/odf_export.h"
#include "exports/xml/xml_export.h"

namespace {

namespace fs = std::filesystem;

// Rows of the grid the whole report stacks into, as the exports build it.
int GridRows() {
  static const int rows = [] {
    rs::engine::TfrxXMLExport probe;
    std::ostringstream out;
    probe.Stream = &out;
    rs::engine::ExportPages(LongReport(), probe);
    const std::string text = out.str();
    int n = 0;
    for (size_t at = text.find("<Row "); at != std::string::npos; at = text.find("<Row ", at + 1)) ++n;
    return n;
  }();
  return rows;
}

template <class Filter>
void BM_Export(benchmark::State& state) {
  const auto& pages = LongReport();
  size_t bytes = 0;
  for (auto _ : state) {
    Filter filter;
    std::ostringstream out;
    filter.Stream = &out;
    rs::engine::ExportPages(pages, filter);
    if (!filter.Errors.empty()) state.SkipWithError(filter.Errors.front().c_str());
    bytes = out.str().size();
  }
  state.counters["rows/s"] = benchmark::Counter(GridRows() * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}

// A CSV of the report's texts, one line per object row, as a spreadsheet program gets it.
std::string ReportCsv() {
  rs::engine::TfrxIEMatrix m;
  m.Inaccuracy = 0.5;
  m.Images = false;
  const auto& pages = LongReport();
  for (size_t i = 0; i < pages.Count(); ++i) {
    const auto page = pages.GetPage(i);
    rs::engine::ForEachDescendant(*page, [&](const rs::engine::TfrxComponent& c) {
      if (auto* v = dynamic_cast<const rs::engine::TfrxView*>(&c)) m.AddObject(*v);
    });
    m.AddPage(page->Orientation, page->Width, page->Height, 0, 0, 0, 0, false, static_cast<int>(i));
  }
  m.Prepare();
  std::string csv;
  for (int y = 0; y + 1 < m.Height(); ++y) {
    for (int x = 0; x + 1 < m.Width(); ++x) {
      if (x > 0) csv += ',';
      const int id = m.GetCell(x, y);
      if (id < 0) continue;
      csv += '"';
      for (const std::string& line : m.GetObjectById(id)->Memo)
        for (char c : line) csv += c == '"' ? std::string("\"\"") : std::string(1, c);
      csv += '"';
    }
    csv += '\n';
  }
  return csv;
}

void LibreOfficeCsvToOds(benchmark::State& state, const std::string& csv, int rows) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) {
    state.SkipWithError("LibreOffice (soffice) is not installed");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("bench_lo_" + std::to_string(getpid()));
  fs::create_directories(dir / "out");
  std::ofstream(dir / "report.csv") << csv;
  const std::string command = "soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                              " --headless --norestore --convert-to ods --outdir " + (dir / "out").string() + " " +
                              (dir / "report.csv").string() + " > /dev/null 2>&1";
  std::system(command.c_str());  // the profile is made once, outside the timing
  for (auto _ : state) {
    fs::remove(dir / "out" / "report.ods");
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (status != 0 || !fs::exists(dir / "out" / "report.ods")) state.SkipWithError("LibreOffice did not convert");
  }
  state.counters["rows/s"] = benchmark::Counter(rows * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}

void BM_LibreOfficeLongCsvToOds(benchmark::State& state) { LibreOfficeCsvToOds(state, ReportCsv(), GridRows()); }
void BM_LibreOfficeOneLineCsvToOds(benchmark::State& state) { LibreOfficeCsvToOds(state, "\"a\",1\n", 1); }

}  // namespace

BENCHMARK_TEMPLATE(BM_Export, rs::engine::TfrxXMLExport)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Export, rs::engine::TfrxODSExport)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Export, rs::engine::TfrxODTExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibreOfficeLongCsvToOds)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibreOfficeOneLineCsvToOds)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
