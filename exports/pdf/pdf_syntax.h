// The lexical pieces of a PDF file (ISO 32000-1, 7.3): numbers, literal and hexadecimal strings,
// text strings, names and dates, appended to a byte string.
//
// Numbers never come out in a form a reader rejects: the locale is never consulted (a point,
// no grouping), not-a-number and infinities are written as 0, and magnitudes are held within
// ±kMaxCoordinate, far beyond any page, so a damaged report cannot write a 300-digit number.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace rs::pdf {

inline constexpr double kMaxCoordinate = 1e7;

// At most `decimals` digits after the point, trailing zeros left out ("2.5", "3", "-0.75").
void AppendNumber(std::string& out, double value, int decimals = 3);
// The same followed by one blank, as operands are written.
void AppendOperand(std::string& out, double value, int decimals = 3);
void AppendInteger(std::string& out, std::int64_t value);

// "(" bytes ")" with "\", "(", ")", CR and LF escaped, and other control bytes as octal escapes,
// so the string survives any line-end conversion.
void AppendLiteralString(std::string& out, std::string_view bytes);
// A text string: ASCII text as it is, anything else as UTF-16BE with its byte order mark; both as
// a literal string.
void AppendTextString(std::string& out, std::string_view utf8);
// "<" hexadecimal digits ">".
void AppendHexString(std::string& out, std::string_view bytes);
// "/" + the name, with delimiters, blanks, "#" and bytes outside 33..126 as "#" + two hex digits.
void AppendName(std::string& out, std::string_view name);

// "D:YYYYMMDDHHmmSS+HH'mm'" for the time in the local zone, or with utc "D:YYYYMMDDHHmmSSZ".
std::string DateText(std::chrono::system_clock::time_point when, bool utc);

}  // namespace rs::pdf
