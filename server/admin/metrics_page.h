// The metrics page: the statistics counters (the figures the SERVER_* variables show), the
// report stage timings and the line for report slots, in the Prometheus text exposition format
// (version 0.0.4). Served at server.http.metricspath; empty (the default) serves no such page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rs {

class TfrxServerStatistic;
class TfrxReportMetrics;

inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

// The figures of the moment. statistic null (no server): the counters are left out.
std::string MetricsPageText(const TfrxServerStatistic* statistic, const TfrxReportMetrics& metrics,
                            size_t queue_length);

// Whether a request for `name` (root-relative, decoded, no query) asks for the metrics page set
// as `setting` ("/metrics" and "metrics" name the same page). An empty setting matches nothing.
bool IsMetricsPath(std::string_view name, std::string_view setting);

}  // namespace rs
