#include "platform/thread_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace rs {
namespace {

// Kept below the current frame: the callee frames of the next few calls and the red zone that
// the ABI lets a function use below its stack pointer.
constexpr uintptr_t kKeepBelowFrame = 32 * 1024;

struct UnusedRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;
};

// Whole pages from the lowest address of the stack (plus one page, in case the guard page
// is counted in) up to kKeepBelowFrame below the caller's frame.
__attribute__((noinline)) UnusedRange UnusedPages() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return {};
  void* low = nullptr;
  size_t size = 0;
  const int rc = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || low == nullptr) return {};
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const uintptr_t bottom = reinterpret_cast<uintptr_t>(low);
  if (frame <= bottom + kKeepBelowFrame + 2 * page) return {};
  UnusedRange r;
  r.begin = (bottom + 2 * page - 1) / page * page;
  r.end = (frame - kKeepBelowFrame) / page * page;
  if (r.end <= r.begin) return {};
  return r;
}

}  // namespace

size_t ReleaseUnusedStack() {
  const UnusedRange r = UnusedPages();
  if (r.end <= r.begin) return 0;
  if (madvise(reinterpret_cast<void*>(r.begin), r.end - r.begin, MADV_DONTNEED) != 0) return 0;
  return r.end - r.begin;
}

size_t ResidentStackBelowFrame() {
  const UnusedRange r = UnusedPages();
  if (r.end <= r.begin) return 0;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((r.end - r.begin) / page);
  if (mincore(reinterpret_cast<void*>(r.begin), r.end - r.begin, resident.data()) != 0) return 0;
  size_t bytes = 0;
  for (unsigned char flags : resident) bytes += (flags & 1) ? page : 0;
  return bytes;
}

}  // namespace rs
