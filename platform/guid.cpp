#include "platform/guid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>

namespace rs {
namespace {

// Random bytes are taken from the kernel a block at a time per thread: a busy server makes one
// identifier per connection, and one system call for every 32 of them instead of one each. The
// bytes come straight from the kernel's cryptographic source (identifiers name session folders
// and must not be guessable); nothing is derived from them.
constexpr size_t kBlock = 512;

// Raised in the child after fork: a child must never hand out the bytes its parent still holds.
std::atomic<uint64_t> g_fork_generation{0};
std::once_flag g_fork_handler;

struct RandomBlock {
  uint8_t bytes[kBlock];
  size_t used = kBlock;  // all used: the first call fills
  uint64_t generation = 0;
};

void FillFromKernel(uint8_t* out, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    ssize_t n = getrandom(out + filled, size - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<size_t>(n);
  }
}

void TakeRandom(uint8_t* out, size_t size) {
  std::call_once(g_fork_handler, [] { pthread_atfork(nullptr, nullptr, [] { ++g_fork_generation; }); });
  thread_local RandomBlock block;
  const uint64_t generation = g_fork_generation.load(std::memory_order_relaxed);
  if (block.used + size > kBlock || block.generation != generation) {
    FillFromKernel(block.bytes, kBlock);
    block.used = 0;
    block.generation = generation;
  }
  std::memcpy(out, block.bytes + block.used, size);
  // Handed-out bytes do not stay behind in memory.
  std::memset(block.bytes + block.used, 0, size);
  block.used += size;
}

}  // namespace

std::string NewGuidHex() {
  uint8_t bytes[16];
  TakeRandom(bytes, sizeof bytes);
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char kHex[] = "0123456789ABCDEF";
  std::string out(32, '\0');
  for (size_t i = 0; i < sizeof bytes; ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace rs
