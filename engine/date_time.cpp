/*
 * Converts between civil dates and a day count since 1899-12-30 whose fraction is the time of day,
 * and parses and formats ISO-style text. FromCivil and ToCivil go through Unix-day helpers and
 * shift by kEpochOffset. ToCivil first clamps the value to years 1 to 9999 and rounds it to whole
 * milliseconds. ParseIsoDateTime checks the text field by field with ReadInt and IsValidDate
 * before handing the fields to FromCivil.
 */
#include "engine/date_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace rs::engine {
namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), after H. Hinnant's algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the previous year, so a leap day falls at the
  // end of a year and the era arithmetic needs no leap test. Traced for 1970-01-01: y=1969, era=4,
  // yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 counted from 1899-12-30

bool IsValidDate(int y, int m, int d) {
  // Years are limited to 1..9999, the same range ClampToCalendar keeps.
  if (m < 1 || m > 12 || d < 1 || y < 1 || y > 9999) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool ReadInt(std::string_view text, size_t pos, size_t len, int& out) {
  // Only plain digits reach from_chars, so it sees no sign or spaces, and at most 4 digits cannot
  // overflow an int.
  if (pos + len > text.size()) return false;
  for (size_t i = pos; i < pos + len; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  std::from_chars(text.data() + pos, text.data() + pos + len, out);
  return true;
}

}  // namespace

DateTime FromCivil(const CivilDateTime& c) {
  const double date = static_cast<double>(DaysFromCivil(c.year, c.month, c.day) + kEpochOffset);
  // 12:00:00.000 adds 43200000/86400000 = 0.5 to the date part.
  const double time = (c.hour * 3600000.0 + c.minute * 60000.0 + c.second * 1000.0 + c.millisecond) / 86400000.0;
  return {date + time};
}

DateTime ClampToCalendar(DateTime t) {
  constexpr double kFirst = -693593;             // 0001-01-01
  constexpr double kLast = 2958465 + 0.99999999;  // 9999-12-31 23:59:59.999
  // The NaN check comes first because std::clamp compares false against NaN and would return NaN
  // unchanged.
  if (std::isnan(t.days)) return {0};
  return {std::clamp(t.days, kFirst, kLast)};
}

CivilDateTime ToCivil(DateTime t) {
  t = ClampToCalendar(t);
  CivilDateTime c;
  // Round to the millisecond first so that 0.9999999 of a day does not show as 23:59:59.999.
  const int64_t total_ms = static_cast<int64_t>(std::llround(t.days * 86400000.0));
  // Division truncates toward zero, so a negative remainder is moved into the previous day. For
  // -0.25 days: total_ms=-21600000, days=0 and ms=-21600000, which become days=-1 and ms=64800000,
  // i.e. 1899-12-29 18:00.
  int64_t days = total_ms / 86400000;
  int64_t ms = total_ms % 86400000;
  if (ms < 0) {
    ms += 86400000;
    days -= 1;
  }
  CivilFromDays(days - kEpochOffset, c.year, c.month, c.day);
  c.hour = static_cast<int>(ms / 3600000);
  c.minute = static_cast<int>(ms / 60000 % 60);
  c.second = static_cast<int>(ms / 1000 % 60);
  c.millisecond = static_cast<int>(ms % 1000);
  return c;
}

DateTime NowLocal() {
  timespec ts{};
  // The milliseconds come from the nanoseconds, while the other fields come from local time.
  // FromCivil applies no zone.
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  return FromCivil({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                    static_cast<int>(ts.tv_nsec / 1000000)});
}

std::optional<DateTime> ParseIsoDateTime(std::string_view text) {
  CivilDateTime c;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (!ReadInt(text, 0, 4, c.year) || !ReadInt(text, 5, 2, c.month) || !ReadInt(text, 8, 2, c.day))
    return std::nullopt;
  if (!IsValidDate(c.year, c.month, c.day)) return std::nullopt;
  if (text.size() > 10) {
    if ((text[10] != ' ' && text[10] != 'T') || text.size() < 16 || text[13] != ':') return std::nullopt;
    if (!ReadInt(text, 11, 2, c.hour) || !ReadInt(text, 14, 2, c.minute)) return std::nullopt;
    size_t pos = 16;
    if (pos < text.size() && text[pos] == ':') {
      if (!ReadInt(text, pos + 1, 2, c.second)) return std::nullopt;
      pos += 3;
      if (pos < text.size() && text[pos] == '.') {
        size_t end = pos + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // The fraction is padded or cut to three digits: ".5" gives 500 ms, ".1234" gives 123, and
        // a bare "." gives 0.
        std::string digits(text.substr(pos + 1, end - pos - 1));
        digits.resize(3, '0');
        ReadInt(digits, 0, 3, c.millisecond);
        pos = end;
      }
    }
    if (pos != text.size() || c.hour > 23 || c.minute > 59 || c.second > 59) return std::nullopt;
  }
  return FromCivil(c);
}

std::string FormatIsoDateTime(DateTime t) {
  const CivilDateTime c = ToCivil(t);
  char buf[40];
  // Milliseconds are not tested, so 00:00:00.500 also prints the date alone. Seconds never show
  // their fraction.
  if (c.hour == 0 && c.minute == 0 && c.second == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
  return buf;
}

}  // namespace rs::engine
