#include "platform/local_time.h"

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

void YieldBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace rs
