// Fresh identifiers from the kernel's cryptographic random source.
#pragma once

#include <string>

namespace rs {

// A new random (version 4) GUID as 32 upper-case hexadecimal digits, no braces or dashes.
// Thread-safe; each thread draws from its own block of kernel random bytes, and a child process
// after fork never repeats its parent's. Throws std::system_error when the random source fails.
std::string NewGuidHex();

}  // namespace rs
