// Read-only view of the server's counters plus its own start instant, from which the uptime
// comes (one monotonic clock read per call).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace rs {

class TfrxServerLog;

class TfrxServerStatistic {
 public:
  explicit TfrxServerStatistic(const TfrxServerLog& log);

  int64_t CurrentReportsCount() const;
  int64_t CurrentSessionsCount() const;
  int64_t MaxReportsCount() const;
  int64_t MaxSessionsCount() const;
  int64_t TotalErrors() const;
  int64_t TotalReportsCount() const;
  int64_t TotalSessionsCount() const;
  int64_t TotalCacheHits() const;
  int64_t CurrentCacheCount() const;  // items held by the report cache

  std::chrono::seconds UpTime() const;
  // "D days H hours M minutes S seconds".
  std::string FormatUpTime() const;
  static std::string FormatUpTime(std::chrono::seconds elapsed);

  // The report cache tells its item count through this (it is created after the statistics).
  void SetCacheCounter(std::function<int64_t()> counter) { cache_count_ = std::move(counter); }

 private:
  const TfrxServerLog& log_;
  std::chrono::steady_clock::time_point start_;
  std::function<int64_t()> cache_count_;
};

TfrxServerStatistic* GlobalStatistic();
void SetGlobalStatistic(TfrxServerStatistic* statistic);

}  // namespace rs
