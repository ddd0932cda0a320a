/*
 * Turns a time point into a GMT date line of the form "Sun, 06 Nov 1994 08:49:37 GMT", dropping
 * fractions of a second. HttpDate keeps the last second it formatted, and its text, per thread,
 * and calls Format only when the second changes. ZeroDate gives a fixed calendar date at midnight.
 */
#include "server/core/http_date.h"

#include <cstdio>

namespace rs {

namespace {

std::string Format(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto secs = floor<seconds>(when);
  const auto day = floor<days>(secs);
  const year_month_day ymd{day};
  const weekday wd{day};
  // The time of day is the whole seconds past midnight, so 08:49:37 splits into 8, 49 and 37.
  const hh_mm_ss<seconds> tod{secs - day};
  char buf[64];
  // c_encoding counts from Sunday as 0, as kDays does; months run 1 to 12, hence the minus one.
  std::snprintf(buf, sizeof buf, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDays[wd.c_encoding()],
                static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                static_cast<int>(ymd.year()), static_cast<int>(tod.hours().count()),
                static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()));
  return buf;
}

}  // namespace

std::string HttpDate(std::chrono::system_clock::time_point when) {
  // Answers of one file carry the same date again and again: formatted once while it repeats.
  const auto second = std::chrono::floor<std::chrono::seconds>(when);
  thread_local std::chrono::sys_seconds last_second{};
  thread_local std::string last_text;  // empty until the first call
  // The empty check makes the first call format even when asked for the epoch itself, which equals
  // the default last_second.
  if (second != last_second || last_text.empty()) {
    last_text = Format(second);
    last_second = second;
  }
  return last_text;
}

std::chrono::system_clock::time_point ZeroDate() {
  using namespace std::chrono;
  return sys_days{year{1899} / December / 30};
}

}  // namespace rs
