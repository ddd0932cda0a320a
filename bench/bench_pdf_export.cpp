// The long sample (site/reports/all_order_lines.fr3) against a generated database of 10,000 and
// 100,000 order lines, from the template to the PDF file: preparing the report and exporting it
// (fonts embedded as subsets, streams compressed), pages per second end to end and of the export
// alone, and how far the export raises the process's peak memory above what the prepared report
// holds (VmHWM, reset before the export). Beside it, in the same run, Debian's ReportLab writes
// the same table from the same database (bench_pdf_reportlab.py): its pages per second, its
// peak memory, and the ratio of the two speeds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "bench/generated_long_report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/pdf/pdf_format.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Pages per second end to end of the last run of our export, by number of lines, for the ratio:
// of the wall clock, and of the processor time (on a machine shared with other work the wall
// clock mostly measures the others).
std::map<int, double>& OurRates() {
  static std::map<int, double> rates;
  return rates;
}
std::map<int, double>& OurCpuRates() {
  static std::map<int, double> rates;
  return rates;
}

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string OutputFile(const char* name) {
  return (fs::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".pdf")).string();
}

void BM_PdfLongReport(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  bench::GeneratedLongReport long_report(lines, "bench_pdf_");
  rs::engine::TfrxReport& report = long_report.report;
  const std::string out = OutputFile("bench_pdf_");
  const rs::engine::PdfSettings settings;
  rs::engine::ExportJob job;
  job.pages = &report.PreparedPages();
  job.report = &report;
  job.file_name = out;
  std::size_t pages = 0;
  double all_seconds = 0, export_seconds = 0, cpu_seconds = 0;
  long rise_kb = 0, held_kb = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpu_start = CpuSeconds(RUSAGE_SELF);
    if (!report.PrepareReport()) state.SkipWithError(report.ErrorsText().c_str());
    pages = report.PreparedPages().Count();
    bench::ResetPeakResident();
    held_kb = bench::ResidentKb();
    const auto prepared = Clock::now();
    const rs::engine::ExportResult result = rs::engine::ExportPdf(job, settings);
    const auto done = Clock::now();
    if (!result.ok()) state.SkipWithError(result.FirstError().c_str());
    rise_kb = std::max(rise_kb, bench::PeakResidentKb() - held_kb);
    cpu_seconds += CpuSeconds(RUSAGE_SELF) - cpu_start;
    all_seconds += std::chrono::duration<double>(done - start).count();
    export_seconds += std::chrono::duration<double>(done - prepared).count();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages/s"] = pages * iterations / all_seconds;
  state.counters["export_pages/s"] = pages * iterations / export_seconds;
  state.counters["held_MB"] = held_kb / 1024.0;
  state.counters["export_rise_MB"] = rise_kb / 1024.0;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(out)) / (1 << 20);
  state.counters["cpu_pages/s"] = pages * iterations / cpu_seconds;
  OurRates()[lines] = pages * iterations / all_seconds;
  OurCpuRates()[lines] = pages * iterations / cpu_seconds;
  fs::remove(out);
}

void BM_ReportLabLongReport(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string database = (fs::temp_directory_path() / ("bench_reportlab_" + std::to_string(getpid()) + ".sqlite")).string();
  bench::GenerateDatabase(database, lines);
  const std::string out = OutputFile("bench_reportlab_");
  double seconds = 0, cpu_seconds = 0, pages = 0, peak_kb = 0;
  for (auto _ : state) {
    const std::string command = "/usr/bin/python3 " RS_SOURCE_DIR "/bench/bench_pdf_reportlab.py '" + database + "' '" + out + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256] = {};
    const bool read = pipe && fgets(buffer, sizeof buffer, pipe);
    if (pipe) pclose(pipe);
    std::istringstream words(read ? buffer : "");
    std::string word;
    double value = 0, run_seconds = 0;
    while (words >> word >> value) {
      if (word == "pages") pages = value;
      if (word == "seconds") run_seconds = value;
      if (word == "cpu_seconds") cpu_seconds += value;
      if (word == "peak_kb") peak_kb = std::max(peak_kb, value);
    }
    if (run_seconds <= 0) {
      state.SkipWithError("ReportLab did not run (python3-reportlab missing?)");
      break;
    }
    seconds += run_seconds;
    state.SetIterationTime(run_seconds);
  }
  if (seconds > 0) {
    const double rate = pages * static_cast<double>(state.iterations()) / seconds;
    state.counters["pages"] = pages;
    state.counters["pages/s"] = rate;
    state.counters["peak_MB"] = peak_kb / 1024.0;
    if (OurRates().count(lines)) state.counters["ours/reportlab"] = OurRates()[lines] / rate;
    if (cpu_seconds > 0) {
      const double cpu_rate = pages * static_cast<double>(state.iterations()) / cpu_seconds;
      state.counters["cpu_pages/s"] = cpu_rate;
      if (OurCpuRates().count(lines)) state.counters["cpu_ours/reportlab"] = OurCpuRates()[lines] / cpu_rate;
    }
  }
  fs::remove(out);
  fs::remove(database);
}

BENCHMARK(BM_PdfLongReport)->ArgName("lines")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportLabLongReport)
    ->ArgName("lines")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
