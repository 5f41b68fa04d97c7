// Median and median absolute deviation of a set of ppm errors.
#include "host/calibrate/RobustSpread.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tavix::Host {
namespace {

/// Median by selection, O(n); reorders `values`.
double MedianOf(std::vector<double>& values) {
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                   values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return lower + (upper - lower) / 2.0;
}

}  // namespace

RobustSpread ComputeRobustSpread(std::vector<double> values) {
  if (values.empty()) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return RobustSpread{nan, nan};
  }
  RobustSpread spread;
  spread.median = MedianOf(values);
  for (double& value : values) value = std::fabs(value - spread.median);
  spread.mad = MedianOf(values);
  return spread;
}

}  // namespace Tavix::Host
