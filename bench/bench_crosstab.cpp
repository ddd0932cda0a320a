// A cross-tab over the generated database of 1,000,000 order lines: revenue and line count per
// product (200 rows) and year (28 columns), with totals, from one query of a million rows. Reports
// rows per second, the pages it prints and the process's peak resident memory while preparing
// (VmHWM, reset before the run); the query's rows in memory are most of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/generated_long_report.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"

namespace {

namespace fs = std::filesystem;

const char* const kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.ConnectionName="bench">
  <TfrxQuery Name="L" SQL="SELECT p.name AS product, SUBSTR(o.order_date, 1, 4) AS year, l.quantity * l.unit_price * (1 - l.discount) AS amount FROM order_lines l JOIN orders o ON o.id = l.order_id JOIN products p ON p.id = l.product_id"/>
  <TfrxReportPage Name="P">
    <TfrxReportSummary Name="S" Top="0" Height="20">
      <TfrxDBCrossView Name="X" DataSet="L" RowFields="product" ColumnFields="year" CellFields="amount&#10;amount" CellFunctions="cfSum&#10;cfCount" CellFormat.Kind="fkNumeric" CellFormat.FormatStr="#,##0.00"/>
    </TfrxReportSummary>
  </TfrxReportPage>
</TfrxReport>)";

void BM_CrossTabOverOrderLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string path = (fs::temp_directory_path() / ("bench_crosstab_" + std::to_string(getpid()) + ".sqlite")).string();
  bench::GenerateDatabase(path, lines);
  rs::db::ConnectionRegistry registry;
  registry.Register("bench", {"sqlite3", path});
  rs::engine::TfrxReport report;
  report.LoadFromString(kTemplate, "crosstab.fr3");
  report.SetConnections(&registry);
  bench::ResetPeakResident();
  const long before_kb = bench::PeakResidentKb();
  size_t pages = 0;
  for (auto _ : state) {
    if (!report.PrepareReport()) state.SkipWithError(report.ErrorsText().c_str());
    pages = report.PreparedPages().Count();
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["peak_MB"] = bench::PeakResidentKb() / 1024.0;
  state.counters["start_MB"] = before_kb / 1024.0;
  fs::remove(path);
}

BENCHMARK(BM_CrossTabOverOrderLines)
    ->ArgNames({"lines"})
    ->Args({100000})
    ->Args({1000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
