#include "platform/local_time.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace rs {

std::string FormatLocalDateTime(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm {};
  localtime_r(&t, &tm);
  char buf[40];
  if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0)
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  else
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::chrono::system_clock::time_point DocumentTime() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  long long seconds = 0;
  if (epoch && *epoch) {
    const char* end = epoch + std::strlen(epoch);
    const auto [ptr, ec] = std::from_chars(epoch, end, seconds);
    if (ec == std::errc() && ptr == end && seconds >= 0)
      return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  }
  return std::chrono::system_clock::now();
}

void YieldBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace rs
