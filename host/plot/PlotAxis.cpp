// Round tick values for a plot axis.
#include "host/plot/PlotAxis.h"

#include <cmath>

namespace Tavix::Host {
namespace {

/// Mantissas of the steps, smallest first: 1, 2, 5 times a power of ten.
constexpr double kStepMantissas[] = {1.0, 2.0, 5.0, 10.0};
/// Half-width given to an empty range, relative to its value (or absolute around zero).
constexpr double kEmptyRangeHalfWidth = 0.1;
constexpr double kDecimalBase = 10.0;
/// Slack when comparing tick values with the range ends, relative to the step, so that rounding
/// in lower + i * step never drops the last tick.
constexpr double kTickSlack = 1e-9;
/// Most ticks an axis gets whatever it is asked for, so a pathological range cannot explode.
constexpr int kMaxTicks = 100;

}  // namespace

AxisTicks MakeAxisTicks(double low, double high, int targetCount) {
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(high - low)) low = high = 0.0;
  if (low > high) std::swap(low, high);
  if (!(high > low)) {
    const double halfWidth =
        low != 0.0 ? std::fabs(low) * kEmptyRangeHalfWidth : kEmptyRangeHalfWidth;
    low -= halfWidth;
    high += halfWidth;
  }
  if (targetCount < 1) targetCount = 1;

  const double rawStep = (high - low) / targetCount;
  const double power = std::pow(kDecimalBase, std::floor(std::log10(rawStep)));
  double step = power * kStepMantissas[0];
  for (const double mantissa : kStepMantissas) {
    step = power * mantissa;
    if (step >= rawStep) break;
  }

  AxisTicks ticks;
  ticks.step = step;
  ticks.lower = std::floor(low / step + kTickSlack) * step;
  ticks.upper = std::ceil(high / step - kTickSlack) * step;
  // Near the largest double a rounded end can overflow: the axis then ends at the data's end.
  if (!std::isfinite(ticks.lower)) ticks.lower = low;
  if (!std::isfinite(ticks.upper)) ticks.upper = high;
  const double first = std::ceil(ticks.lower / step - kTickSlack) * step;
  const int exponent = static_cast<int>(std::floor(std::log10(step) + kTickSlack));
  ticks.decimals = exponent < 0 ? -exponent : 0;
  for (int i = 0; i <= kMaxTicks; ++i) {
    const double value = first + i * step;
    if (!std::isfinite(value) || value - ticks.upper > step * kTickSlack) break;
    // Values near zero print as "0", not "-0.000" or 1e-17.
    ticks.values.push_back(std::fabs(value) < step * kTickSlack ? 0.0 : value);
  }
  return ticks;
}

}  // namespace Tavix::Host
