// Base64 with the standard alphabet and "=" padding (RFC 4648).
#pragma once

#include <string>
#include <string_view>

namespace rs {

std::string Base64Encode(std::string_view bytes);

// Trailing "=" are ignored; characters outside the alphabet count as value 0, so any text
// decodes to something (credential checks then fail on their own).
std::string Base64Decode(std::string_view text);

}  // namespace rs
