#include "engine/chart/axis_scale.h"

#include <algorithm>
#include <cmath>

namespace rs::engine {
namespace {

// The smallest step of the 1-2-5 series that is at least `raw`.
double RoundStep(double raw) {
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  return 10 * power;
}

}  // namespace

std::vector<double> AxisScale::Ticks() const {
  std::vector<double> ticks;
  const int count = static_cast<int>(std::lround((max - min) / step));
  for (int i = 0; i <= count; ++i) {
    const double t = min + step * i;
    ticks.push_back(std::abs(t) < step * 1e-9 ? 0 : t);  // no "-0" or 1e-17 at zero
  }
  return ticks;
}

AxisScale NiceScale(double low, double high, int max_ticks) {
  if (!std::isfinite(low)) low = 0;
  if (!std::isfinite(high)) high = 0;
  if (low > high) std::swap(low, high);
  low = std::min(low, 0.0);
  high = std::max(high, 0.0);
  if (high - low < 1e-300) high = low + 1;  // nothing but zeros: a unit axis
  // A range on both sides of zero needs two intervals whatever the room: one cannot end at round
  // multiples of its step on either side.
  max_ticks = std::max(max_ticks, low < 0 && high > 0 ? 2 : 1);
  AxisScale scale;
  scale.step = RoundStep((high - low) / max_ticks);
  // A coarser step when rounding the ends outwards needs one interval too many.
  for (int coarser = 0; coarser < 64; ++coarser) {
    scale.min = std::floor(low / scale.step + 1e-9) * scale.step;
    scale.max = std::ceil(high / scale.step - 1e-9) * scale.step;
    if (std::lround((scale.max - scale.min) / scale.step) <= max_ticks) break;
    scale.step = RoundStep(scale.step * 1.000001);
  }
  return scale;
}

}  // namespace rs::engine
