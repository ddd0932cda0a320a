// Calendar date and time as the report language sees it: a count of days since 1899-12-30
// (fraction = time of day), the convention the report functions and display formats build on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rs::engine {

struct CivilDateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct DateTime {
  double days = 0;  // days since 1899-12-30 00:00 local time; fraction is the time of day
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

DateTime FromCivil(const CivilDateTime& c);
// Dates before 0001-01-01 or after 9999-12-31 come back as those days; NaN as 1899-12-30.
CivilDateTime ToCivil(DateTime t);
// The same bounds as a date/time value: arithmetic on dates may leave the calendar.
DateTime ClampToCalendar(DateTime t);

// Current local date and time.
DateTime NowLocal();

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" or "YYYY-MM-DDTHH:MM:SS" (what databases hand out);
// nullopt for anything else or an impossible date.
std::optional<DateTime> ParseIsoDateTime(std::string_view text);

// "YYYY-MM-DD HH:MM:SS", the time left out at exact midnight.
std::string FormatIsoDateTime(DateTime t);

}  // namespace rs::engine
