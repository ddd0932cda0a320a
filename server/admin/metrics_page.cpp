/*
 * Builds the Prometheus text page in one string. Each metric family gets its HELP and TYPE lines
 * once, followed by its samples, and every name carries kPrefix. The counters come from the server
 * statistic when there is one; the stage histograms and queue figures come from the report
 * metrics. IsMetricsPath compares a request path with the configured page path.
 */
#include "server/admin/metrics_page.h"

#include <cstdint>
#include <cstdio>

#include "server/admin/report_metrics.h"
#include "server/admin/server_statistic.h"

namespace rs {
namespace {

constexpr const char* kPrefix = "reportserver_";

void Family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + kPrefix + name + " " + help + "\n";
  out += std::string("# TYPE ") + kPrefix + name + " " + type + "\n";
}

// Bounds come out as written ("0.005", "120"), sums with nanosecond precision.
std::string Number(double value, int digits) {
  char text[40];
  // %g drops trailing zeros, so 6 significant digits write the bounds 0.005 and 120 as "0.005" and
  // "120".
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

void Sample(std::string& out, const std::string& name, const std::string& labels, const std::string& value) {
  out += kPrefix + name;
  // Empty labels give "name value" with no braces.
  if (!labels.empty()) out += "{" + labels + "}";
  out += " " + value + "\n";
}

void Single(std::string& out, const char* name, const char* type, const char* help, int64_t value) {
  Family(out, name, type, help);
  Sample(out, name, "", std::to_string(value));
}

// One histogram's samples; `labels` (may be empty) go before "le".
void HistogramSamples(std::string& out, const std::string& name, const std::string& labels,
                      const TfrxDurationHistogram& histogram) {
  const TfrxDurationHistogram::Snapshot s = histogram.Read();
  // lead ends in a comma so that le follows the caller's labels, as in stage="load",le="0.005".
  const std::string lead = labels.empty() ? "" : labels + ",";
  for (size_t i = 0; i < TfrxDurationHistogram::kBuckets; ++i) {
    // The extra last bucket has no bound; it is labelled "+Inf" and holds the total count.
    const std::string bound = i < TfrxDurationHistogram::kBounds.size() ? Number(TfrxDurationHistogram::kBounds[i], 6) : "+Inf";
    Sample(out, name + "_bucket", lead + "le=\"" + bound + "\"", std::to_string(s.cumulative[i]));
  }
  // _sum and _count carry only the caller's labels, without le.
  Sample(out, name + "_sum", labels, Number(s.sum_seconds, 15));
  Sample(out, name + "_count", labels, std::to_string(s.count));
}

void Counters(std::string& out, const TfrxServerStatistic& s) {
  Single(out, "uptime_seconds", "gauge", "Seconds since the server started (SERVER_UPTIME).", s.UpTime().count());
  Single(out, "sessions_total", "counter", "Client connections served since start (SERVER_TOTAL_SESSIONS).",
         s.TotalSessionsCount());
  Single(out, "reports_total", "counter", "Report runs started since start (SERVER_TOTAL_REPORTS).",
         s.TotalReportsCount());
  Single(out, "cache_hits_total", "counter", "Answers served from the report cache (SERVER_TOTAL_CACHE).",
         s.TotalCacheHits());
  Single(out, "errors_total", "counter", "Errors written to the error log (SERVER_TOTAL_ERRORS).", s.TotalErrors());
  Single(out, "sessions_max", "gauge", "Most connections served at once (SERVER_MAX_SESSIONS).", s.MaxSessionsCount());
  Single(out, "reports_max", "gauge", "Most report runs at once (SERVER_MAX_REPORTS).", s.MaxReportsCount());
  Single(out, "sessions_current", "gauge", "Connections being served now (SERVER_CURRENT_SESSIONS).",
         s.CurrentSessionsCount());
  Single(out, "reports_current", "gauge", "Report runs now (SERVER_CURRENT_REPORTS).", s.CurrentReportsCount());
  Single(out, "cache_items", "gauge", "Prepared reports held by the report cache.", s.CurrentCacheCount());
}

}  // namespace

std::string MetricsPageText(const TfrxServerStatistic* statistic, const TfrxReportMetrics& metrics,
                            size_t queue_length) {
  std::string out;
  out.reserve(8192);
  // Without a statistic the page starts with the stage histograms.
  if (statistic) Counters(out, *statistic);

  // The family lines are written once, before the loop, so the samples of every stage share one
  // HELP and TYPE header.
  Family(out, "report_stage_seconds", "histogram",
         "Time report runs spent per stage: load, query (database), prepare, export, send.");
  // One histogram for each stage, told apart by the stage label.
  for (int i = 0; i < kReportStageCount; ++i) {
    const auto stage = static_cast<ReportStage>(i);
    HistogramSamples(out, "report_stage_seconds", std::string("stage=\"") + ReportStageName(stage) + "\"",
                     metrics.Stage(stage));
  }

  Single(out, "report_queue_length", "gauge", "Report requests waiting for a free run slot now.",
         static_cast<int64_t>(queue_length));
  Single(out, "report_queue_waits_total", "counter", "Report requests that had to wait for a free run slot.",
         static_cast<int64_t>(metrics.QueueWaits()));
  Single(out, "report_queue_timeouts_total", "counter",
         "Report requests whose wait for a run slot outlasted server.reports.queuetimeout (answered 503).",
         static_cast<int64_t>(metrics.QueueTimeouts()));
  Family(out, "report_queue_wait_seconds", "histogram", "Time report requests waited for a free run slot.");
  HistogramSamples(out, "report_queue_wait_seconds", "", metrics.QueueWait());
  return out;
}

// Leading slashes are dropped from both sides, so "/metrics", "//metrics" and "metrics" all match;
// a setting made only of slashes becomes empty and matches nothing.
bool IsMetricsPath(std::string_view name, std::string_view setting) {
  while (setting.starts_with('/')) setting.remove_prefix(1);
  while (name.starts_with('/')) name.remove_prefix(1);
  // After the slashes the comparison is exact and case-sensitive.
  return !setting.empty() && name == setting;
}

}  // namespace rs
