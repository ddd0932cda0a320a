// SSI expansion of a realistic 100 KB page: HTML table rows with about 200 echo directives,
// against a global collection of the server's size and a per-connection local collection.
#include <benchmark/benchmark.h>

#include <string>

#include "server/web/server_variables.h"
#include "server/web/ssi_stream.h"

namespace {

// Target size of the generated page; MakePage stops adding rows once less than one row budget is
// left below it.
constexpr size_t kPageSize = 100 * 1024;
// Roughly one echo directive per row, so this count sets each row's length: 102400 / 200 = 512
// bytes.
constexpr int kRowsWithDirectives = 200;

void FillGlobals(rs::TfrxServerVariables& vars) {
  const char* names[] = {"SERVER_NAME", "SERVER_COPYRIGHT", "SERVER_SOFTWARE", "SERVER_LAST_UPDATE",
                         "SERVER_UPTIME", "SERVER_TOTAL_SESSIONS", "SERVER_TOTAL_REPORTS",
                         "SERVER_TOTAL_ERRORS", "SERVER_TOTAL_CACHE", "SERVER_MAX_SESSIONS",
                         "SERVER_MAX_REPORTS", "SERVER_CURRENT_SESSIONS", "SERVER_CURRENT_REPORTS"};
  // Each value is its name plus a fixed suffix, e.g. SERVER_NAME becomes "SERVER_NAME value
  // 12345".
  for (const char* name : names) vars.AddVariable(name, std::string(name) + " value 12345");
}

std::string MakePage() {
  // Rows cycle through these names by i % 5; SERVER_REPORTS_LIST is not among the globals and
  // resolves only from the local collection BM_ExpandPage sets up.
  static const char* kEchoed[] = {"SERVER_NAME", "SERVER_UPTIME", "SERVER_TOTAL_REPORTS",
                                  "SERVER_CURRENT_SESSIONS", "SERVER_REPORTS_LIST"};
  std::string page = "<html><head><title><!--#echo var=\"SERVER_NAME\"--></title>"
                     "<!-- ordinary comment --></head><body><table>\r\n";
  // 492 bytes: filler is appended until a row has at least row_budget - 12 characters, then the
  // 12-byte row end follows, so rows often overshoot.
  const size_t row_budget = kPageSize / kRowsWithDirectives - 20;  // rows come out a little longer
  for (int i = 0; page.size() < kPageSize - row_budget; ++i) {
    std::string row = "<tr class=\"row\"><td>Row " + std::to_string(i) + "</td><td><!--#echo var=\"" +
                      kEchoed[i % 5] + "\"--></td><td>";
    while (row.size() < row_budget - 12) row += "Lorem ipsum dolor sit amet, consectetur. ";
    page += row + "</td></tr>\r\n";
  }
  page += "</table></body></html>\r\n";
  return page;
}

void BM_ExpandPage(benchmark::State& state) {
  rs::TfrxServerVariables global;
  FillGlobals(global);
  rs::TfrxServerVariables local;
  local.AddVariable("SERVER_REPORTS_LIST", "sales.fr3\r\nstock.fr3\r\n");
  const std::string page = MakePage();
  size_t directives = 0;
  // Counts directive openings, the title's included; the plain "<!-- ordinary comment -->" has no
  // '#' and is not counted.
  for (size_t at = page.find("<!--#"); at != std::string::npos; at = page.find("<!--#", at + 1)) ++directives;
  for (auto _ : state) {
    rs::TfrxSSIStream stream;
    stream.Variables = &global;
    stream.LocalVariables = &local;
    // Each iteration builds a new stream and copies the page in, so every Prepare starts from the
    // unexpanded page and the copy is timed too.
    stream.Content() = page;
    stream.Prepare();
    benchmark::DoNotOptimize(stream.Content().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.counters["directives"] = static_cast<double>(directives);
}
BENCHMARK(BM_ExpandPage)->Unit(benchmark::kMicrosecond);

}  // namespace
