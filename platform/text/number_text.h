// Numbers written into files for other programs to read (PDF operators, CSS, XML attributes,
// spreadsheet cells): always with a point and never with digit grouping, whatever the process
// locale says. Built on std::to_chars, which ignores the locale.
#pragma once

#include <cstdint>
#include <string>

namespace rs {

// `decimals` digits after the point, rounded to nearest (ties as the binary value lies), the way
// printf's "%.*f" writes them in the C locale: AppendFixed(out, 2.5, 2) gives "2.50".
void AppendFixed(std::string& out, double value, int decimals);

// At most `max_decimals` digits after the point, with trailing zeros and a trailing point left
// out: 2.50 -> "2.5", 3.0 -> "3", -0.0001 with 2 -> "0". Not-a-number and infinities give "0",
// which every reader accepts, rather than text no reader does.
void AppendCompact(std::string& out, double value, int max_decimals);

// The shortest text that reads back as exactly `value` ("0.1", "1e+300"); "0" for NaN/infinity.
void AppendShortest(std::string& out, double value);

void AppendInt(std::string& out, std::int64_t value);

inline std::string FixedText(double value, int decimals) {
  std::string out;
  AppendFixed(out, value, decimals);
  return out;
}
inline std::string CompactText(double value, int max_decimals) {
  std::string out;
  AppendCompact(out, value, max_decimals);
  return out;
}

}  // namespace rs
