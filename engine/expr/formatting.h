// Number and date formatting of the report functions (FormatFloat, FormatDateTime, ...) and of
// memo display formats.
#pragma once

#include <string>
#include <string_view>

#include "engine/date_time.h"
#include "engine/expr/format_settings.h"
#include "engine/model/appearance.h"
#include "engine/value.h"

namespace rs::engine {

// A number written with "." (as C++ writes it) with the settings' decimal separator instead.
std::string WithDecimalSeparator(std::string number, const FormatSettings& fs = CurrentFormatSettings());

// Picture formats: "0" digit, "#" optional digit, "," thousands, "." decimal point, "E+00",
// quoted literal text, up to three ";" sections (positive;negative;zero). Rounds half away from zero.
std::string FormatFloat(std::string_view format, double value, const FormatSettings& fs = CurrentFormatSettings());

// yyyy yy mmmm mmm mm m dddd ddd dd d hh h nn n ss s zzz am/pm ampm, "/" ":" separators, "c" and
// "ddddd" (short date), "t"/"tt" (time), quoted literal text.
std::string FormatDateTime(std::string_view format, DateTime value, const FormatSettings& fs = CurrentFormatSettings());

// printf-like formats for one number: %d, %.2f, %2.2n (thousands), %g, %m (currency), %s, %x.
// Raises ReportError for a malformed format.
std::string FormatPrintf(std::string_view format, const Value& value, const FormatSettings& fs = CurrentFormatSettings());

// The text a memo shows for a value with its display format.
std::string ApplyDisplayFormat(const TfrxDisplayFormat& format, const Value& value,
                               const FormatSettings& fs = CurrentFormatSettings());

// Parses an ISO date or a date written in the short date format: three numbers in its order of
// day, month and year, one separator character between them ("1.2.2024", "01/02/24"). A
// two-digit year lies within 50 years of the current one. False for anything else, for trailing
// text and for dates that do not exist.
bool ParseShortDate(std::string_view text, DateTime& out, const FormatSettings& fs = CurrentFormatSettings());

}  // namespace rs::engine
