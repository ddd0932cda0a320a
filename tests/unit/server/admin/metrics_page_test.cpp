/*
 * Tests the monitoring page and the parts it is built from. These are the duration histogram's
 * bucket counting and its consistency under concurrent observers, the per-stage timing text for
 * the log, and the matching of a request name against the configured page path. The last test
 * checks the full page text assembled from server statistics and report-run metrics. ParsePage
 * turns the page into a name-to-value map and checks the text format as it goes, so the page test
 * can compare single samples. Server counters reach the page through the TfrxServerLog calls,
 * while run figures come from ObserveStages and ObserveQueueWait on TfrxReportMetrics.
 */
#include "server/admin/metrics_page.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/admin/duration_histogram.h"
#include "server/admin/report_metrics.h"
#include "server/admin/server_log.h"
#include "server/admin/server_statistic.h"
#include "server/reports/report_stages.h"

namespace rs {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Upper bounds are inclusive, so 5 ms lands in the first bucket and 5 ms plus 1 ns in the second.
// Cumulative counts then stay at 2 up to the last finite bucket, and only the catch-all last
// bucket holds the 500 s sample. The negative duration adds to neither count nor sum.
TEST(DurationHistogram, UpperBoundsAreInclusiveAndTheLastBucketTakesTheRest) {
  TfrxDurationHistogram h;
  h.Observe(milliseconds(5));    // exactly the first bound
  h.Observe(nanoseconds(5000001));  // just above it
  h.Observe(seconds(500));       // beyond every bound
  h.Observe(nanoseconds(-1));    // a stage not reached: ignored
  const TfrxDurationHistogram::Snapshot s = h.Read();
  EXPECT_EQ(s.cumulative[0], 1u);
  EXPECT_EQ(s.cumulative[1], 2u);
  EXPECT_EQ(s.cumulative[TfrxDurationHistogram::kBuckets - 2], 2u);
  EXPECT_EQ(s.cumulative[TfrxDurationHistogram::kBuckets - 1], 3u);
  EXPECT_EQ(s.count, 3u);
  // 0.005 + 0.005000001 + 500 = 500.010000001 s; the ignored -1 ns contributes nothing.
  EXPECT_NEAR(s.sum_seconds, 500.010000001, 1e-9);
}

// ThreadSanitizer runs this one: observers on several threads and a reader meanwhile.
TEST(DurationHistogram, ConcurrentObserversLoseNothing) {
  TfrxDurationHistogram h;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&h, t] {
      // Thread t observes (10t + 1) ms, which is 1, 11, 21 or 31 ms, a thousand times each.
      for (int i = 0; i < 1000; ++i) h.Observe(milliseconds(t * 10 + 1));
    });
  for (int i = 0; i < 100; ++i) {
    const TfrxDurationHistogram::Snapshot s = h.Read();
    // Even mid-update, a snapshot's last cumulative bucket must equal its count, so no sample is
    // visible in one and missing from the other.
    EXPECT_EQ(s.cumulative.back(), s.count);
  }
  for (std::thread& t : threads) t.join();
  const TfrxDurationHistogram::Snapshot s = h.Read();
  // 4 threads × 1000 observations.
  EXPECT_EQ(s.count, 4000u);
  EXPECT_NEAR(s.sum_seconds, 1000 * (0.001 + 0.011 + 0.021 + 0.031), 1e-9);
}

TEST(ReportStages, LogTextNamesEveryStageInOrder) {
  TfrxReportStages stages;
  // Unset stages print as "-", and all five always appear in the fixed order load, query, prepare,
  // export, send.
  EXPECT_EQ(stages.LogText(), "load=- query=- prepare=- export=- send=-");
  stages[ReportStage::kLoad] = nanoseconds(1250000);
  stages[ReportStage::kQuery] = nanoseconds(0);
  stages[ReportStage::kSend] = seconds(2);
  // Set stages print in milliseconds with two decimals: 1,250,000 ns is 1.25ms. A zero duration
  // prints 0.00ms rather than "-", so zero is distinguished from unset.
  EXPECT_EQ(stages.LogText(), "load=1.25ms query=0.00ms prepare=- export=- send=2000.00ms");
}

TEST(MetricsPath, MatchesTheSettingWithOrWithoutLeadingSlash) {
  struct Case {
    const char* name;
    const char* setting;
    bool match;
  };
  // The setting may carry a leading slash. The name is compared case-sensitively and must not have
  // a trailing slash. An empty setting matches nothing, and so does "/", even for an empty name.
  for (const Case& c : std::vector<Case>{{"metrics", "/metrics", true},
                                         {"metrics", "metrics", true},
                                         {"ops/metrics", "/ops/metrics", true},
                                         {"metrics", "", false},  // the default: no page
                                         {"", "", false},
                                         {"", "/", false},
                                         {"metrics/", "/metrics", false},
                                         {"Metrics", "/metrics", false},
                                         {"metricsx", "/metrics", false}})
    EXPECT_EQ(IsMetricsPath(c.name, c.setting), c.match) << c.name << " vs " << c.setting;
}

// The page as name → value of its samples, checking the text format on the way: every sample
// belongs to a family whose TYPE line came before it, and no family is declared twice.
std::map<std::string, std::string> ParsePage(const std::string& text) {
  std::map<std::string, std::string> samples;
  std::map<std::string, std::string> types;
  std::istringstream lines(text);
  std::string line, family;
  while (std::getline(lines, line)) {
    // std::getline drops the final newline, so only a truly blank line between lines fails here.
    EXPECT_FALSE(line.empty());
    if (line.starts_with("# TYPE ")) {
      std::istringstream fields(line.substr(7));
      std::string type;
      // `family` persists across lines, so each following sample is checked against the most
      // recent TYPE line.
      fields >> family >> type;
      // emplace returns false for a family name already seen, which flags a family declared twice.
      EXPECT_TRUE(types.emplace(family, type).second) << family;
      continue;
    }
    if (line.starts_with("# HELP ")) continue;
    // The value is whatever follows the last space, so the key keeps its labels, e.g.
    // ..._bucket{stage="load",le="0.005"}.
    const size_t space = line.rfind(' ');
    const std::string name = line.substr(0, space);
    // A prefix check, so histogram series such as family_bucket, family_sum and family_count pass
    // under their family.
    EXPECT_TRUE(name.starts_with(family)) << name << " outside " << family;
    samples[name] = line.substr(space + 1);
  }
  return samples;
}

TEST(MetricsPage, CountersComeFromTheStatisticsAndHistogramsFromTheRuns) {
  TfrxServerLog log;
  TfrxServerStatistic statistic(log);
  // The callback is called when the page is built, and its 7 shows as reportserver_cache_items.
  statistic.SetCacheCounter([] { return int64_t{7}; });
  log.StatAddCurrentSession();
  log.StatAddCurrentReport();
  // Two reports added and one removed gives total 2, current 1 and max 2.
  log.StatAddCurrentReport();
  log.StatRemoveCurrentReport();
  log.StatAddCacheHit();
  log.ErrorReached();
  log.ErrorReached();
  TfrxReportMetrics metrics;
  TfrxReportStages stages;
  stages[ReportStage::kLoad] = milliseconds(2);
  stages[ReportStage::kPrepare] = milliseconds(300);
  metrics.ObserveStages(stages);
  // Per the expected values, this one 3 s wait counts once as a wait and once as a timeout.
  metrics.ObserveQueueWait(seconds(3), true);

  // The 4 is printed as reportserver_report_queue_length.
  std::map<std::string, std::string> page = ParsePage(MetricsPageText(&statistic, metrics, 4));
  // Load's 2 ms falls at le="0.005" and prepare's 300 ms lies above 0.25 but within 0.5. Stages
  // never set, like query and send, still get their series, all zero. An empty expected value
  // means the name must be absent.
  const std::map<std::string, std::string> expected = {
      {"reportserver_sessions_total", "1"},
      {"reportserver_reports_total", "2"},
      {"reportserver_reports_current", "1"},
      {"reportserver_reports_max", "2"},
      {"reportserver_sessions_max", "1"},
      {"reportserver_sessions_current", "1"},
      {"reportserver_cache_hits_total", "1"},
      {"reportserver_errors_total", "2"},
      {"reportserver_cache_items", "7"},
      {"reportserver_report_queue_length", "4"},
      {"reportserver_report_queue_waits_total", "1"},
      {"reportserver_report_queue_timeouts_total", "1"},
      {"reportserver_report_stage_seconds_count{stage=\"load\"}", "1"},
      {"reportserver_report_stage_seconds_sum{stage=\"load\"}", "0.002"},
      {"reportserver_report_stage_seconds_bucket{stage=\"load\",le=\"0.001\"}", ""},  // no such bound
      {"reportserver_report_stage_seconds_bucket{stage=\"load\",le=\"0.005\"}", "1"},
      {"reportserver_report_stage_seconds_bucket{stage=\"prepare\",le=\"0.25\"}", "0"},
      {"reportserver_report_stage_seconds_bucket{stage=\"prepare\",le=\"0.5\"}", "1"},
      {"reportserver_report_stage_seconds_bucket{stage=\"query\",le=\"+Inf\"}", "0"},
      {"reportserver_report_stage_seconds_sum{stage=\"send\"}", "0"},
      {"reportserver_report_queue_wait_seconds_bucket{le=\"2.5\"}", "0"},
      {"reportserver_report_queue_wait_seconds_bucket{le=\"5\"}", "1"},
      {"reportserver_report_queue_wait_seconds_sum", "3"},
      {"reportserver_report_queue_wait_seconds_count", "1"},
  };
  for (const auto& [name, value] : expected) {
    if (value.empty()) {
      // count is used because page[name] would insert the missing name.
      EXPECT_EQ(page.count(name), 0u) << name;
    } else {
      // operator[] yields "" for a missing name, which fails against any non-empty expectation.
      EXPECT_EQ(page[name], value) << name;
    }
  }
  // Uptime changes between runs, so only its presence is checked.
  EXPECT_TRUE(page.count("reportserver_uptime_seconds"));

  // Without a server only the run figures are shown.
  page = ParsePage(MetricsPageText(nullptr, metrics, 0));
  // With a null statistic the server counters are left out, but the queue length argument is still
  // printed, even when it is 0.
  EXPECT_EQ(page.count("reportserver_sessions_total"), 0u);
  EXPECT_EQ(page["reportserver_report_queue_length"], "0");
}

}  // namespace
}  // namespace rs
