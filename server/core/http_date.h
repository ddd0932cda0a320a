// Dates in HTTP header lines.
#pragma once

#include <chrono>
#include <string>

namespace rs {

// RFC 1123 form in GMT, e.g. "Sun, 06 Nov 1994 08:49:37 GMT". Dates before 1 January 1 AD are
// not supported.
std::string HttpDate(std::chrono::system_clock::time_point when);

// The zero date of the answer dates: 30 December 1899, 00:00 UTC. Answers that are not files
// carry it on a fresh connection.
std::chrono::system_clock::time_point ZeroDate();

}  // namespace rs
