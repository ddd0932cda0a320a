// Limits of the process that a server raises for itself at start.
#pragma once

#include <cstdint>
#include <string>

namespace rs {

struct OpenFileLimit {
  uint64_t before = 0;  // soft limit at the call
  uint64_t after = 0;   // soft limit after it
  uint64_t hard = 0;    // hard limit (RLIM_INFINITY as UINT64_MAX)
  std::string error;    // why the soft limit could not be raised; empty when it was or is at the hard limit
};

// Raises the soft limit of open file descriptors to the hard limit: each client connection takes
// one, and the usual soft limit of 1,024 is far below what the system allows a process.
OpenFileLimit RaiseOpenFileLimit();

// "1048576", or "unlimited".
std::string LimitText(uint64_t value);

}  // namespace rs
