// Decoding of URL-encoded request text.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// "+" becomes a blank and "%" with two hexadecimal digits becomes that byte. A "%" not followed
// by two hexadecimal digits stays as it is. The result is bytes (normally UTF-8).
std::string UrlDecode(std::string_view text);

}  // namespace rs
