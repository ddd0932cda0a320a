#include "platform/thread_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace rs {
namespace {

// Touches about depth × 64 KiB of stack below the caller.
__attribute__((noinline)) int TouchStack(int depth) {
  volatile char block[64 * 1024];
  std::memset(const_cast<char*>(block), depth, sizeof block);
  return depth > 0 ? TouchStack(depth - 1) + block[depth] : block[0];
}

// A thread that went deep once and then waits keeps those pages until they are given back.
TEST(ThreadStack, PagesBelowTheFrameAreGivenBack) {
  size_t deep = 0, after = 0, released = 0;
  std::thread t([&] {
    TouchStack(24);  // about 1.5 MiB
    deep = ResidentStackBelowFrame();
    released = ReleaseUnusedStack();
    after = ResidentStackBelowFrame();
    TouchStack(4);  // the stack still works below the frame
  });
  t.join();
  EXPECT_GT(deep, 1024u * 1024u);
  EXPECT_GT(released, 1024u * 1024u);
  EXPECT_LT(after, 64u * 1024u);
}

}  // namespace
}  // namespace rs
