// The number a grid cell shows, for the filters that store numbers as numbers (spreadsheets).
//
// A text object with a numeric display format shows its value as formatted text: "1,234.50",
// "$12.00", "1.5E3", "1 234,5". CellNumber reads that text back: the thousand separator (the
// format's, else the locale's), the currency string and no-break spaces go, the decimal separator
// (the format's, else the locale's) becomes a point, and what is left must be one number from
// its first character to its last (sign, digits, point, exponent). Anything else, such as "-",
// "", "12abc", "n/a" or "(12.00)", is no number: the filters then write the text as it is, rather
// than a value the report never showed.
#pragma once

#include <optional>
#include <string_view>

namespace rs::engine {

struct FormatSettings;
struct TfrxDisplayFormat;

std::optional<double> CellNumber(std::string_view text, const TfrxDisplayFormat& format, const FormatSettings& locale);

}  // namespace rs::engine
