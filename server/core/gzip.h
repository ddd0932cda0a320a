// gzip members (RFC 1952) for compressed answers.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// Compresses with zlib's strongest level and memory into one gzip member whose header carries
// file_name (FNAME, up to a zero byte; "1" when empty) and no time stamp. Throws
// std::runtime_error when zlib fails.
std::string GzipCompress(std::string_view data, std::string_view file_name);

}  // namespace rs
