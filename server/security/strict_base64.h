// Base64 as a security package's token must be: the standard alphabet (RFC 4648), length a
// multiple of four, "=" only as the last one or two characters, no unused bits set. Unlike the
// decoders of platform/text/base64.h (white space skipped, padding optional, or anything taken),
// everything else is refused, so a malformed token never reaches the package.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// True and the bytes in out when text is well-formed Base64 (empty text is well-formed).
bool DecodeStrictBase64(std::string_view text, std::string& out);

}  // namespace rs
