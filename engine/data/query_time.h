// The time a thread has spent waiting for its database: running statements and fetching their
// rows. A report run reads it before and after preparing, so the query stage of its timings can
// be told apart from the band engine's own work. One counter per thread, so runs on other
// threads never touch it and reading it costs nothing.
#pragma once

#include <chrono>

namespace rs::engine {

// Database time of the calling thread since it started.
std::chrono::nanoseconds ThreadQueryTime();

// Adds the time from its construction to its destruction to the calling thread's database time.
class QueryTimer {
 public:
  QueryTimer() : start_(std::chrono::steady_clock::now()) {}
  ~QueryTimer();
  QueryTimer(const QueryTimer&) = delete;
  QueryTimer& operator=(const QueryTimer&) = delete;

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace rs::engine
