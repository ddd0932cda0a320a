// Base64 (RFC 4648: the standard alphabet, "=" padding) for binary values in text: embedded
// pictures in templates and pages, Basic credentials of HTTP requests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rs {

std::string Base64Encode(std::string_view bytes);

// White space is skipped and padding may be left out; nullopt for any other character outside
// the alphabet, for data after padding, for more than two padding characters and for a last
// group of one character (which holds no whole byte).
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace rs
