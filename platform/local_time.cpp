#include "platform/local_time.h"

#include <ctime>
#include <thread>

namespace rs {

namespace {

std::string Convert(std::time_t t) {
  std::tm tm {};
  localtime_r(&t, &tm);
  char buf[40];
  if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0)
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  else
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

std::string FormatLocalDateTime(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  // Every log line asks for the current second: the conversion (which takes the C library's
  // time-zone lock) runs once per second and thread.
  thread_local std::time_t last_second = 0;
  thread_local std::string last_text;  // empty until the first call
  if (t != last_second || last_text.empty()) {
    last_text = Convert(t);
    last_second = t;
  }
  return last_text;
}

void YieldBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace rs
