// The robust fit: the least-squares fit of the time law, with calibrants excluded one at a time
// while the worst lies too far from the fit of the others by a robust measure.
//
//   RobustFit fit = FitRejectingOutliers(points, calibration, OutlierRule{});
//   for (std::size_t i = 0; i < points.size(); ++i)
//     if (!fit.used[i]) std::cout << fit.reasons[i] << '\n';
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/calibrate/RobustSpread.h"
#include "host/fit/CalibrationPoint.h"

namespace Tavix::Host {

/// A point is an outlier when its standardized error under the fit of the other used points
/// (the error / √(1 - its leverage)) lies more than this many robust standard deviations from
/// the median of the others' standardized errors under that fit (their MAD × 1.4826). Six is far
/// enough out that good calibrants stay: the MAD of a few dozen points can come out 30% small,
/// and a normally distributed error lies beyond 0.7 · 6 = 4.2 standard deviations with a chance
/// of 3 in 100,000. A calibrant 20 ppm off among errors of 1 ppm lies 15 to 25 robust SDs out.
inline constexpr double kOutlierThresholdSpreads = 6.0;

/// Robust spreads below this many ppm count as this many: differences of a few hundredths of a
/// ppm are the limit of any TOF measurement, not outliers, and noise-free data would otherwise
/// make every rounding difference an outlier.
inline constexpr double kSpreadFloorPpm = 0.1;

struct OutlierRule {
  bool rejectOutliers = true;  // false: every point is used
  double thresholdSpreads = kOutlierThresholdSpreads;
};

struct RobustFit {
  std::vector<double> constants;     // fitted to the used points
  std::vector<bool> used;            // per point
  std::vector<std::string> reasons;  // per point: empty when used, else why it was excluded
  std::vector<double> errorsPpm;     // per point, used or not, under `constants` (the module's)
  RobustSpread spread;               // of the used points' errors under `constants`
  /// The robust spread of the fit: MAD × 1.4826 of the used points' errors standardized by
  /// their leverages, at least kSpreadFloorPpm.
  double ruleSpreadPpm = 0.0;
};

/// The rule, deterministic and iterative: fit the used points (all at first) by least squares.
/// Then judge every used point against the fit of the others (one refit per point): its error
/// there, standardized by its leverage (FitLeverages), against the median and MAD of the others'
/// standardized errors under that fit. When the point farthest out (ties: the first) lies beyond
/// rule.thresholdSpreads robust SDs, exclude it with its reason and start again. It stops when no
/// point is beyond, or when only MinimumFitPoints + 1 (k + 2) points are left. Judging each
/// point by a fit without it keeps an outlier from hiding in the spread it causes. Leaves
/// `calibration` at the returned constants. Throws DataError when the fit does (too few points,
/// rank deficient).
RobustFit FitRejectingOutliers(const std::vector<CalibrationPoint>& points,
                               CalibrationUnderFit& calibration, const OutlierRule& rule);

}  // namespace Tavix::Host
