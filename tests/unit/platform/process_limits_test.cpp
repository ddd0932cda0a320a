/*
 * Lowers this process's soft open-file limit to 256, then checks that RaiseOpenFileLimit lifts it
 * to the hard limit and reports before and after. An infinite hard limit comes back as UINT64_MAX,
 * which LimitText shows as "unlimited".
 */
#include "platform/process_limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace rs {
namespace {

TEST(ProcessLimits, SoftOpenFileLimitIsRaisedToTheHardLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Below 300 there is too little room between 256 and the hard limit for raising to show.
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 300) GTEST_SKIP() << "hard limit too low to lower the soft one";
  rlimit lowered = saved;
  lowered.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const OpenFileLimit limit = RaiseOpenFileLimit();
  rlimit now{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_EQ(limit.before, 256u);
  EXPECT_TRUE(limit.error.empty()) << limit.error;
  EXPECT_EQ(now.rlim_cur, now.rlim_max);
  EXPECT_EQ(limit.after, saved.rlim_max == RLIM_INFINITY ? UINT64_MAX : saved.rlim_max);
  // At the hard limit already: nothing changes.
  const OpenFileLimit again = RaiseOpenFileLimit();
  EXPECT_EQ(again.before, again.after);
  EXPECT_EQ(LimitText(UINT64_MAX), "unlimited");
  EXPECT_EQ(LimitText(1024), "1024");
  // Puts back the saved limits, since later tests run in the same process.
  setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
}  // namespace rs
