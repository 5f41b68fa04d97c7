// Median and median absolute deviation of a set of ppm errors.
//
//   RobustSpread spread = ComputeRobustSpread({0.3, -0.1, 25.0, 0.2});
//   // spread.median = 0.25, spread.mad = 0.2 (unscaled), spread.ScaledMad() ~ 0.30
#pragma once

#include <vector>

namespace Tavix::Host {

/// Factor that turns the MAD of normally distributed errors into their standard deviation:
/// 1 / Φ⁻¹(3/4) = 1.482602218505602 (Φ⁻¹ the standard normal quantile function).
inline constexpr double kMadToStandardDeviation = 1.482602218505602;

struct RobustSpread {
  double median = 0.0;
  double mad = 0.0;  // median of |e - median|, unscaled
  /// The MAD scaled to estimate a standard deviation for normally distributed errors.
  double ScaledMad() const { return mad * kMadToStandardDeviation; }
};

/// Median (mean of the two middle values for an even count) and MAD of `values`. NaN for both
/// when `values` is empty.
RobustSpread ComputeRobustSpread(std::vector<double> values);

}  // namespace Tavix::Host
