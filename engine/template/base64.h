// Base64 (RFC 4648, with padding) for binary properties such as embedded pictures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rs::engine {

std::string EncodeBase64(std::string_view bytes);
// Whitespace is skipped; nullopt for any other character outside the alphabet or bad padding.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace rs::engine
