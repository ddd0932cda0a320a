// What a sheet cell holds for the text a report object shows: numbers read back from numeric
// texts, dates from date texts, and the number format that shows them as the report did.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/expr/format_settings.h"
#include "engine/model/appearance.h"

namespace rs::xls {

// The number in a text shown with a numeric display format. `decimal_separator` is the
// format's (the locale's when empty); only its first character counts. With "e" or "E" in
// the text it is read as a floating-point number (signs, digits, the separator and the first
// exponent letter kept); otherwise the digits before the first separator are the integer part
// and those after it the fraction, every other character ignored, and a text beginning with
// "-" or "(" is negative: with separator "," the text 1 234,50 gives 1234.5. nullopt for an
// empty text, a text without any digit, or one that does not read as a number.
std::optional<double> NumberFromText(std::string_view text, std::string_view decimal_separator,
                                     const engine::FormatSettings& locale);

// The date-time (days since 1899-12-30) in a text shown with a date-time display format
// `format`: day, month and year as numbers in the format's order, "/", "-", "\" and "." all
// separating them, optionally followed by a time h:mm[:ss] (or a time alone). nullopt when the
// text is no such date.
std::optional<double> DateFromText(std::string_view text, std::string_view format);

// The number format of a cell: a built-in format index, or a custom format text.
struct TBiffNumberFormat {
  int builtin = 0;
  std::string custom;  // when not empty, takes precedence over builtin
};

// The workbook number format that shows values as the display format does.
TBiffNumberFormat NumberFormatFor(const engine::TfrxDisplayFormat& format, const engine::FormatSettings& locale);

}  // namespace rs::xls
