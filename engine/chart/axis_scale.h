// The value axis of a chart: a range that holds every value and zero, cut into round steps
// (1, 2 or 5 times a power of ten) so that tick labels read well.
#pragma once

#include <vector>

namespace rs::engine {

struct AxisScale {
  double min = 0, max = 1, step = 1;
  std::vector<double> Ticks() const;  // min, min + step, ..., max
  // Where `value` lies between min (0) and max (1).
  double Fraction(double value) const { return (value - min) / (max - min); }
};

// The axis for values from `low` to `high` (any order; equal, infinite or NaN values allowed)
// with at most `max_ticks` intervals (at least 1; 2 when the values lie on both sides of zero).
// Zero always lies on the axis.
AxisScale NiceScale(double low, double high, int max_ticks);

}  // namespace rs::engine
