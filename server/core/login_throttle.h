// Slows down the guessing of passwords: failed log-ins are counted per client address, each
// failure is answered after a delay that doubles with every failure (up to a maximum), and an
// address that failed too often gets no credential check at all (429) until it has had no
// failure for a while. Other addresses are not affected.
//
// Settings, read on every call: server.security.failedlogindelay (the longest delay in
// milliseconds, default 3000; 0: no delay) and server.security.failedloginlimit (failures after
// which log-ins are refused, default 20; 0: never refused). An address is forgotten five minutes
// after its last failure.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rs {

class TfrxLoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kMemory = std::chrono::minutes(5);
  static constexpr auto kFirstDelay = std::chrono::milliseconds(250);
  static constexpr int64_t kDefaultMaxDelayMs = 3000;
  static constexpr int64_t kDefaultLimit = 20;
  static constexpr size_t kMaxAddresses = 10000;  // beyond it the longest-quiet address is forgotten

  // The address has failed too often: its log-ins are refused without checking.
  bool Refused(const std::string& address, Clock::time_point now = Clock::now());
  // Counts a failure and returns how long to hold back its answer.
  std::chrono::milliseconds Failed(const std::string& address, Clock::time_point now = Clock::now());
  int64_t Failures(const std::string& address, Clock::time_point now = Clock::now());

 private:
  struct Record {
    int64_t failures = 0;
    Clock::time_point last{};
  };
  void Forget(Clock::time_point now);  // with lock_ held

  std::mutex lock_;
  std::unordered_map<std::string, Record> by_address_;
};

}  // namespace rs
