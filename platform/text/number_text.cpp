/*
 * Writes doubles and integers as locale-free text through std::to_chars into stack buffers and
 * appends it to the caller's string. Each double writer turns NaN and infinities into 0 first, and
 * decimal counts are clamped to 0..17.
 */
#include "platform/text/number_text.h"

#include <charconv>
#include <cmath>

namespace rs {
namespace {

// Large enough for any double in fixed notation with up to 17 decimals (1.8e308 has 309 digits).
constexpr size_t kFixedBuffer = 400;

// Keeps the precision within what kFixedBuffer is sized for: -3 becomes 0 and 20 becomes 17.
int Clamp(int decimals) { return decimals < 0 ? 0 : decimals > 17 ? 17 : decimals; }

}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  char buffer[kFixedBuffer];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, Clamp(decimals));
  out.append(buffer, result.ptr);
}

void AppendCompact(std::string& out, double value, int max_decimals) {
  if (!std::isfinite(value)) value = 0;
  char buffer[kFixedBuffer];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, Clamp(max_decimals));
  char* end = result.ptr;
  bool has_point = false;
  for (char* p = buffer; p != end; ++p) has_point |= *p == '.';
  // Zeros are stripped only after a point, so a whole number such as "100" keeps its zeros.
  if (has_point) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  std::string_view text(buffer, end - buffer);
  // -0.0001 with 2 decimals writes "-0.00"; stripping leaves "-0", which becomes "0" here.
  if (text == "-0") text = "0";
  out.append(text);
}

void AppendShortest(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  // -0.0 compares equal to 0, so this assignment replaces it with +0.0.
  if (value == 0) value = 0;  // no "-0"
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendInt(std::string& out, std::int64_t value) {
  char buffer[24];
  // 24 bytes hold the longest int64, the 20 characters of its minimum.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace rs
