#include "platform/allocator_tuning.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace rs {

namespace {
constexpr int kMappedBlockSize = 4 << 20;
constexpr int kKeptTopSize = 4 << 20;
}  // namespace

void TuneAllocatorForServer() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // One arena per core: no more threads than cores run at any moment.
  mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, cores)));
  // Setting either threshold also stops both from growing by themselves.
  mallopt(M_MMAP_THRESHOLD, kMappedBlockSize);
  mallopt(M_TRIM_THRESHOLD, kKeptTopSize);
}

std::size_t ReleaseFreeMemory(std::size_t at_least) {
  const struct mallinfo2 info = mallinfo2();
  if (info.fordblks < at_least) return 0;
  malloc_trim(0);
  return info.fordblks;
}

}  // namespace rs
