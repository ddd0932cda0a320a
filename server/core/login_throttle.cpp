/*
 * Keeps a failure count per address under lock_. Failed raises the count and turns it into a
 * doubling delay, Refused compares it with the configured limit, and Failures reads it. A record
 * whose last failure is kMemory or more ago counts as zero.
 */
#include "server/core/login_throttle.h"

#include <algorithm>

#include "server/core/config.h"

namespace rs {
namespace {

// Negative settings become 0, which turns refusal off in Refused and the delay off in Failed.
int64_t Setting(const char* key, int64_t fallback) { return std::max<int64_t>(0, GlobalConfig().GetNumberOr(key, fallback)); }

}  // namespace

bool TfrxLoginThrottle::Refused(const std::string& address, Clock::time_point now) {
  const int64_t limit = Setting("server.security.failedloginlimit", kDefaultLimit);
  return limit > 0 && Failures(address, now) >= limit;
}

int64_t TfrxLoginThrottle::Failures(const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_address_.find(address);
  if (it == by_address_.end()) return 0;
  if (now - it->second.last >= kMemory) {
    by_address_.erase(it);
    return 0;
  }
  return it->second.failures;
}

std::chrono::milliseconds TfrxLoginThrottle::Failed(const std::string& address, Clock::time_point now) {
  const int64_t max_delay = Setting("server.security.failedlogindelay", kDefaultMaxDelayMs);
  int64_t failures;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A new address in a full map makes Forget free a slot first, so the map never grows past
    // kMaxAddresses.
    if (by_address_.size() >= kMaxAddresses && !by_address_.count(address)) Forget(now);
    Record& r = by_address_[address];
    // A stale count restarts, so a failure after a quiet kMemory counts as the first again.
    if (r.failures > 0 && now - r.last >= kMemory) r.failures = 0;
    failures = ++r.failures;
    r.last = now;
  }
  // 250 ms, 500 ms, 1 s, 2 s, ... up to the maximum.
  const int shift = static_cast<int>(std::min<int64_t>(failures - 1, 20));
  // For example, the third failure gives shift 2 and 250 << 2 = 1000 ms. Capping the shift at 20
  // keeps the shifted value far from overflow.
  return std::chrono::milliseconds(std::min<int64_t>(max_delay, kFirstDelay.count() << shift));
}

void TfrxLoginThrottle::Forget(Clock::time_point now) {
  for (auto it = by_address_.begin(); it != by_address_.end();)
    it = now - it->second.last >= kMemory ? by_address_.erase(it) : std::next(it);
  if (by_address_.size() < kMaxAddresses) return;
  auto oldest = std::min_element(by_address_.begin(), by_address_.end(),
                                 [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
  by_address_.erase(oldest);
}

}  // namespace rs
