/*
 * Lifts the soft open-descriptor limit to the hard one and reports both, with RLIM_INFINITY as
 * UINT64_MAX, which LimitText prints as "unlimited". Equal limits need no setrlimit. If setrlimit
 * fails, after keeps the old soft value; if getrlimit fails, all three stay 0. Either failure
 * leaves strerror's text in error.
 */
#include "platform/process_limits.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace rs {

namespace {
uint64_t AsNumber(rlim_t value) { return value == RLIM_INFINITY ? UINT64_MAX : static_cast<uint64_t>(value); }
}  // namespace

OpenFileLimit RaiseOpenFileLimit() {
  OpenFileLimit result;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  result.before = result.after = AsNumber(limit.rlim_cur);
  result.hard = AsNumber(limit.rlim_max);
  if (limit.rlim_cur == limit.rlim_max) return result;
  rlimit raised = limit;
  raised.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  result.after = result.hard;
  return result;
}

std::string LimitText(uint64_t value) { return value == UINT64_MAX ? "unlimited" : std::to_string(value); }

}  // namespace rs
