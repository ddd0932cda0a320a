/*
 * Tests for TfrxLoginThrottle, which counts failed logins per client address. Failed returns the
 * delay to wait, and Refused tells whether an address has reached the failure limit. The maximum
 * delay and the limit come from the global configuration, and TearDown clears it. Every call takes
 * the time as an argument, so the tests set the clock themselves.
 */
#include "server/core/login_throttle.h"

#include <gtest/gtest.h>

#include "server/reports/test_config.h"

namespace rs {
namespace {

using std::chrono::milliseconds;
using Clock = TfrxLoginThrottle::Clock;

class LoginThrottleTest : public ::testing::Test {
 protected:
  void TearDown() override { GlobalConfig().Clear(); }
};

TEST_F(LoginThrottleTest, DelayDoublesUpToTheMaximumAndTheLimitRefusesOnlyThatAddress) {
  test::LoadConfig({{"server.security.failedlogindelay", "1500"}, {"server.security.failedloginlimit", "6"}});
  TfrxLoginThrottle throttle;
  const auto t0 = Clock::now();
  // The delay starts at 250 ms and doubles after each failure until it reaches the configured 1500
  // ms, which then caps it.
  const int64_t expected[] = {250, 500, 1000, 1500, 1500};
  for (int64_t ms : expected) {
    EXPECT_FALSE(throttle.Refused("10.0.0.1", t0));
    EXPECT_EQ(throttle.Failed("10.0.0.1", t0).count(), ms);
  }
  EXPECT_FALSE(throttle.Refused("10.0.0.1", t0));
  // The sixth failure reaches the limit of 6, so the address is refused while another address
  // starts again from 250 ms.
  throttle.Failed("10.0.0.1", t0);
  EXPECT_TRUE(throttle.Refused("10.0.0.1", t0));
  EXPECT_FALSE(throttle.Refused("10.0.0.2", t0));
  EXPECT_EQ(throttle.Failed("10.0.0.2", t0).count(), 250);
  // Forgotten a while after the last failure.
  EXPECT_TRUE(throttle.Refused("10.0.0.1", t0 + TfrxLoginThrottle::kMemory - milliseconds(1)));
  EXPECT_FALSE(throttle.Refused("10.0.0.1", t0 + TfrxLoginThrottle::kMemory));
  EXPECT_EQ(throttle.Failed("10.0.0.1", t0 + TfrxLoginThrottle::kMemory).count(), 250);
}

TEST_F(LoginThrottleTest, DefaultsAndSwitchingOff) {
  test::LoadConfig({{"server.http.port", "0"}});
  TfrxLoginThrottle throttle;
  const auto t0 = Clock::now();
  int64_t last = 0;
  for (int i = 0; i < TfrxLoginThrottle::kDefaultLimit; ++i) {
    EXPECT_FALSE(throttle.Refused("a", t0)) << i;
    last = throttle.Failed("a", t0).count();
  }
  // With neither value configured, kDefaultLimit failures are allowed, and the last delay has
  // reached kDefaultMaxDelayMs.
  EXPECT_EQ(last, TfrxLoginThrottle::kDefaultMaxDelayMs);
  EXPECT_TRUE(throttle.Refused("a", t0));

  // The same throttle object picks up the reloaded configuration: zero for both values turns off
  // refusal and delay even for an address that was refused before.
  test::LoadConfig({{"server.security.failedlogindelay", "0"}, {"server.security.failedloginlimit", "0"}});
  EXPECT_FALSE(throttle.Refused("a", t0));
  EXPECT_EQ(throttle.Failed("a", t0).count(), 0);
}

TEST_F(LoginThrottleTest, ManyAddressesStayBounded) {
  test::LoadConfig({{"server.security.failedloginlimit", "1"}});
  TfrxLoginThrottle throttle;
  const auto t0 = Clock::now();
  // Each address fails once, one millisecond after the previous one, so "10.0" has been quiet the
  // longest.
  for (size_t i = 0; i < TfrxLoginThrottle::kMaxAddresses + 10; ++i)
    throttle.Failed("10." + std::to_string(i), t0 + milliseconds(i));
  // The longest-quiet addresses made room; the latest are still refused.
  EXPECT_FALSE(throttle.Refused("10.0", t0));
  EXPECT_TRUE(throttle.Refused("10." + std::to_string(TfrxLoginThrottle::kMaxAddresses + 9), t0 + milliseconds(20000)));
}

}  // namespace
}  // namespace rs
