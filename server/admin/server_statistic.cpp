/*
 * Answers each statistics query by reading the server log's counters at the moment of the call.
 * The report cache's item count comes through a callback installed after construction. Uptime is
 * measured from a steady-clock instant taken when the object is built. A process-wide atomic
 * pointer publishes one instance to other threads.
 */
#include "server/admin/server_statistic.h"

#include <atomic>

#include "server/admin/server_log.h"

namespace rs {

namespace {
// A release store in SetGlobalStatistic paired with acquire loads in GlobalStatistic means a
// thread that sees the pointer also sees the fully constructed object.
std::atomic<TfrxServerStatistic*> g_statistic{nullptr};
}

TfrxServerStatistic* GlobalStatistic() { return g_statistic.load(std::memory_order_acquire); }
void SetGlobalStatistic(TfrxServerStatistic* statistic) { g_statistic.store(statistic, std::memory_order_release); }

TfrxServerStatistic::TfrxServerStatistic(const TfrxServerLog& log)
    : log_(log), start_(std::chrono::steady_clock::now()) {}

int64_t TfrxServerStatistic::CurrentReportsCount() const { return log_.CurrentReports(); }
int64_t TfrxServerStatistic::CurrentSessionsCount() const { return log_.CurrentSessions(); }
int64_t TfrxServerStatistic::MaxReportsCount() const { return log_.MaxReports(); }
int64_t TfrxServerStatistic::MaxSessionsCount() const { return log_.MaxSessions(); }
int64_t TfrxServerStatistic::TotalErrors() const { return log_.ErrorsCount(); }
int64_t TfrxServerStatistic::TotalReportsCount() const { return log_.TotalReports(); }
int64_t TfrxServerStatistic::TotalSessionsCount() const { return log_.TotalSessions(); }
int64_t TfrxServerStatistic::TotalCacheHits() const { return log_.TotalCacheHits(); }
// Yields 0 until SetCacheCounter has installed the cache's counter, because the report cache is
// created after this object.
int64_t TfrxServerStatistic::CurrentCacheCount() const { return cache_count_ ? cache_count_() : 0; }

std::chrono::seconds TfrxServerStatistic::UpTime() const {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
}

std::string TfrxServerStatistic::FormatUpTime() const { return FormatUpTime(UpTime()); }

// Each unit is taken modulo the next larger one. For example, 93784 seconds gives 93784/86400=1
// day, 93784/3600=26%24=2 hours, 93784/60=1563%60=3 minutes and 93784%60=4 seconds. The unit words
// stay plural, as in "1 days".
std::string TfrxServerStatistic::FormatUpTime(std::chrono::seconds elapsed) {
  // A negative duration is clamped to 0, so the text never shows minus signs.
  int64_t s = elapsed.count() < 0 ? 0 : elapsed.count();
  return std::to_string(s / 86400) + " days " + std::to_string(s / 3600 % 24) + " hours " +
         std::to_string(s / 60 % 60) + " minutes " + std::to_string(s % 60) + " seconds";
}

}  // namespace rs
