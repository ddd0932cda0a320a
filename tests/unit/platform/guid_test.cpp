#include "platform/guid.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace rs {
namespace {

// Identifiers are drawn from a block of random bytes per thread: threads must not share bytes,
// and a block must not be handed out again once used up.
TEST(Guid, ThreadsDrawDistinctIdentifiersAcrossManyBlocks) {
  constexpr int kThreads = 4, kEach = 500;  // several blocks per thread
  std::vector<std::vector<std::string>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kEach; ++i) drawn[t].push_back(NewGuidHex());
    });
  for (std::thread& t : threads) t.join();
  std::set<std::string> seen;
  for (const auto& ids : drawn) seen.insert(ids.begin(), ids.end());
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
  for (const std::string& id : seen) EXPECT_TRUE(id[16] == '8' || id[16] == '9' || id[16] == 'A' || id[16] == 'B') << id;
}

// A child process inherits its parent's unused random bytes; it must not give out the
// identifier its parent gives out next.
TEST(Guid, ChildAfterForkDoesNotRepeatTheParentsNextIdentifier) {
  NewGuidHex();  // the calling thread now holds a partly used block
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string id = NewGuidHex();
    ssize_t written = ::write(pipe_fds[1], id.data(), id.size());
    ::_exit(written == static_cast<ssize_t>(id.size()) ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  const std::string parent_id = NewGuidHex();
  char buffer[64] = {};
  const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(n, 32);
  EXPECT_NE(std::string(buffer, 32), parent_id);
}

}  // namespace
}  // namespace rs
