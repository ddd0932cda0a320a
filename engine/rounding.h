// Rounding of report lengths to whole pixels and points, as every output format does it.
#pragma once

#include <cmath>

namespace rs::engine {

// Results are held within ±kRoundingLimit: far beyond any real page (a kilometre at 96 dpi), and
// small enough that callers may add and subtract a few of them in int without overflow.
inline constexpr int kRoundingLimit = 100'000'000;

// To the nearest integer, halves to even (the floating-point default). Values beyond the limit
// (a damaged or absurd report) are held at it and NaN gives 0.
inline int RoundHalfEven(double value) {
  if (!(value == value)) return 0;
  const double rounded = std::nearbyint(value);
  if (rounded >= kRoundingLimit) return kRoundingLimit;
  if (rounded <= -kRoundingLimit) return -kRoundingLimit;
  return static_cast<int>(rounded);
}

}  // namespace rs::engine
