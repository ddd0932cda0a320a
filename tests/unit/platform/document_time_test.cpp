#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/local_time.h"

namespace rs {
namespace {

// SOURCE_DATE_EPOCH fixes the time writers put into files; what is no count of seconds is ignored.
TEST(DocumentTime, FollowsSourceDateEpochWhenItIsANumber) {
  using namespace std::chrono;
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  EXPECT_EQ(DocumentTime(), system_clock::time_point(seconds(1700000000)));
  for (const char* ignored : {"", "17e8", "-5", "1700000000 ", "soon"}) {
    ::setenv("SOURCE_DATE_EPOCH", ignored, 1);
    EXPECT_LT(abs(duration_cast<seconds>(DocumentTime() - system_clock::now()).count()), 60) << ignored;
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_LT(abs(duration_cast<seconds>(DocumentTime() - system_clock::now()).count()), 60);
}

}  // namespace
}  // namespace rs
