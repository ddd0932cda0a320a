/*
 * RoundHalfEven rounds to the nearest integer and sends exact halves to the even neighbour. It
 * returns 0 for NaN and holds infinities and out-of-range values at plus or minus kRoundingLimit.
 */
#include "engine/rounding.h"

#include <gtest/gtest.h>

#include <limits>

namespace rs::engine {
namespace {

TEST(RoundHalfEven, HalvesGoToEvenAndAbsurdValuesAreHeld) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, int> cases[] = {
      {0.4, 0},   {0.5, 0},    {1.5, 2},     {2.5, 2},  {10.3, 10}, {-0.5, 0}, {-1.5, -2}, {-2.6, -3},
      {nan, 0},   {inf, kRoundingLimit},     {-inf, -kRoundingLimit},           {5e70, kRoundingLimit},
      {-3e9, -kRoundingLimit},               {99'999'999.6, kRoundingLimit},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(RoundHalfEven(value), expected) << value;
}

}  // namespace
}  // namespace rs::engine
