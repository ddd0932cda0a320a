// MD5 digests (RFC 1321) for answer check values and password digests.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// The digest as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace rs
