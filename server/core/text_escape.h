// Escaping of request-supplied text for the places it is written to.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// Bytes below 32 and DEL as %XX (upper-case hex): for log lines, which must stay one line.
std::string EscapeControlChars(std::string_view text);

// Control bytes become blanks: for header values that must stay on one line (reasons, names).
std::string BlankControlChars(std::string_view text);

// One value of a query string: every byte but letters, digits, "-", ".", "_", "~" and "/" as
// %XX, so "+", "&", "%", "#" and "=" in the value reach the decoder as they were.
std::string PercentEncodeQueryValue(std::string_view text);

}  // namespace rs
