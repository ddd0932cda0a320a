/*
 * Appends PDF tokens to a byte string. Numbers are clamped and printed in fixed point through
 * integer arithmetic, strings and names are escaped byte by byte, and dates are built from
 * broken-down calendar time. Only AppendOperand adds a separator after its token.
 */
#include "exports/pdf/pdf_syntax.h"

#include <cmath>
#include <ctime>

#include "platform/fonts/utf8.h"
#include "platform/text/number_text.h"

namespace rs::pdf {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// '#' counts here because inside a name it starts an escape, so it must be escaped itself.
bool IsDelimiterOrBlank(unsigned char c) {
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%': case '#':
      return true;
    default:
      return c <= 32 || c >= 127;
  }
}

// Only the last two digits are kept: 7 gives "07", and 2024 gives "24".
void AppendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

void AppendNumber(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  if (value > kMaxCoordinate) value = kMaxCoordinate;
  if (value < -kMaxCoordinate) value = -kMaxCoordinate;
  // kScale has entries for 0 to 6 decimals only, so any other count goes to AppendCompact.
  if (decimals < 0 || decimals > 6) {
    AppendCompact(out, value, decimals);
    return;
  }
  // In fixed point: |value| is at most ten million, so value × 10^6 fits 64 bits with room.
  static constexpr std::int64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  // For example, -2.5 with 3 decimals gives n = -2500. That writes the sign and the whole part 2,
  // and the fraction 500 is trimmed below to "5", giving "-2.5".
  std::int64_t n = std::llround(value * static_cast<double>(kScale[decimals]));
  if (n < 0) {
    out += '-';
    n = -n;
  }
  AppendInt(out, n / kScale[decimals]);
  std::int64_t fraction = n % kScale[decimals];
  if (fraction == 0) return;  // n is not 0 when it was negative, so no "-0" comes out
  int digits = decimals;
  while (fraction % 10 == 0) fraction /= 10, --digits;
  char buffer[8];
  // Digits are filled from the right, so the fraction's leading zeros stay: 0.005 with 3 decimals
  // keeps 3 digits and prints "005". At most 6 digits are ever placed in the buffer.
  for (int k = digits - 1; k >= 0; --k, fraction /= 10) buffer[k] = static_cast<char>('0' + fraction % 10);
  out += '.';
  out.append(buffer, static_cast<std::size_t>(digits));
}

void AppendOperand(std::string& out, double value, int decimals) {
  AppendNumber(out, value, decimals);
  out += ' ';
}

void AppendInteger(std::string& out, std::int64_t value) { AppendInt(out, value); }

void AppendLiteralString(std::string& out, std::string_view bytes) {
  out += '(';
  for (unsigned char c : bytes) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        // Any other control byte becomes a backslash and three octal digits, so a tab (9) becomes
        // \011. Bytes from 127 up are copied as they are.
        if (c < 32) {
          out += '\\';
          out += static_cast<char>('0' + (c >> 6));
          out += static_cast<char>('0' + ((c >> 3) & 7));
          out += static_cast<char>('0' + (c & 7));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += ')';
}

void AppendTextString(std::string& out, std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii &= c < 128;
  if (ascii) {
    AppendLiteralString(out, utf8);
    return;
  }
  // The UTF-16BE bytes can include '(', ')' or '\', so they still go through literal-string
  // escaping. A unit 0x00E9 adds the bytes 00 E9 after the FE FF mark.
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : Utf8ToUtf16(utf8)) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  AppendLiteralString(out, bytes);
}

void AppendHexString(std::string& out, std::string_view bytes) {
  out += '<';
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  out += '>';
}

void AppendName(std::string& out, std::string_view name) {
  out += '/';
  for (unsigned char c : name) {
    if (IsDelimiterOrBlank(c)) {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string DateText(std::chrono::system_clock::time_point when, bool utc) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  if (utc) gmtime_r(&t, &tm);
  else localtime_r(&t, &tm);
  std::string out = "D:";
  AppendInt(out, tm.tm_year + 1900);
  AppendTwoDigits(out, tm.tm_mon + 1);
  AppendTwoDigits(out, tm.tm_mday);
  AppendTwoDigits(out, tm.tm_hour);
  AppendTwoDigits(out, tm.tm_min);
  AppendTwoDigits(out, tm.tm_sec);
  if (utc) {
    out += 'Z';
    return out;
  }
  // tm_gmtoff is in seconds east of UTC: +5:30 is 19800 s, or 330 minutes, written as "+05'30'".
  long offset = tm.tm_gmtoff / 60;
  out += offset < 0 ? '-' : '+';
  offset = std::labs(offset);
  AppendTwoDigits(out, static_cast<int>(offset / 60));
  out += '\'';
  AppendTwoDigits(out, static_cast<int>(offset % 60));
  out += '\'';
  return out;
}

}  // namespace rs::pdf
