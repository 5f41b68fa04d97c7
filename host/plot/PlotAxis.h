// Round tick values for a plot axis.
//
//   AxisTicks ticks = MakeAxisTicks(118.1, 2721.9, 6);  // 0, 500, ..., 3000 -> step 500
#pragma once

#include <vector>

namespace Tavix::Host {

/// An axis range widened to whole steps, and the tick values in it.
struct AxisTicks {
  double lower = 0.0;  // the axis's ends, whole steps unless they would overflow
  double upper = 0.0;
  double step = 0.0;           // 1, 2 or 5 times a power of ten
  std::vector<double> values;  // the whole steps in [lower, upper]
  int decimals = 0;            // decimals that show every tick value exactly enough
};

/// Ticks covering [low, high] with about `targetCount` intervals. An empty or non-finite range is
/// widened around its value first, so that every input gives a usable axis. The ends are finite:
/// where rounding an end to a whole step would overflow, the axis ends at the data's end.
AxisTicks MakeAxisTicks(double low, double high, int targetCount);

}  // namespace Tavix::Host
