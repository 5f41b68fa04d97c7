// The robust fit: a high-breakdown start (least trimmed squares) that finds several outliers at
// once, then weighted least squares on the calibrants it keeps, each calibrant judged by its
// studentized error so that a point of high leverage is not mistaken for an outlier.
//
//   RobustFit fit = FitRejectingOutliers(points, calibration, OutlierRule{});
//   for (std::size_t i = 0; i < points.size(); ++i)
//     if (!fit.used[i]) std::cout << fit.reasons[i] << '\n';
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/calibrate/RobustSpread.h"
#include "host/fit/CalibrationPoint.h"

namespace Tavix::Host {

/// A calibrant is an outlier when its studentized error lies beyond the t quantile of this
/// two-sided tail at its degrees of freedom: one good calibrant in a thousand is excluded by
/// chance, at any number of calibrants, as the quantile grows where few degrees of freedom make
/// the spread itself uncertain (8.6 at 4, 4.6 at 10, 3.6 at 30).
inline constexpr double kOutlierTailProbability = 1e-3;
/// Spreads below this many ppm count as this many: differences of a few hundredths of a ppm are
/// the limit of any TOF measurement, not outliers, and noise-free data would otherwise make every
/// rounding difference an outlier.
inline constexpr double kSpreadFloorPpm = 0.1;
/// The outlier rule judges by a spread of at least this many ppm: half the 1 ppm of the best TOF
/// in working order. A spread below it, estimated from a few residuals, is chance agreement (at
/// 1 ppm noise and 4 degrees of freedom the fit SD is below 0.5 ppm in 9 % of sets), and judged
/// by it a good calibrant 2 ppm off counts as 9 spreads away and is excluded.
inline constexpr double kJudgedSpreadFloorPpm = 0.5;

struct OutlierRule {
  bool rejectOutliers = true;  // false: every point is used
  double tailProbability = kOutlierTailProbability;
  /// Weight each calibrant so that its residual is its ppm error of m/z (PpmRowScales); false:
  /// the unweighted least squares of flight times.
  bool ppmWeighted = true;
  /// Non-empty: fit only a correction of the law of these constants (StartCorrection: an offset
  /// and a scale of its flight times) instead of every constant.
  std::vector<double> correctedStart;
};

struct RobustFit {
  std::vector<double> constants;     // fitted to the used points
  std::vector<bool> used;            // per point
  std::vector<std::string> reasons;  // per point: empty when used, else why it was excluded
  std::vector<double> errorsPpm;     // per point, used or not, under `constants` (the module's)
  RobustSpread spread;               // of the used points' errors under `constants`
  /// The standard deviation of a used calibrant's error, ppm, from the weighted residuals with
  /// divisor n − k, at least kSpreadFloorPpm.
  double ruleSpreadPpm = 0.0;
  std::vector<double> rowScales;  // per point: the weight of its row (1 when unweighted)
  /// The standard deviation the trimmed fit's best-agreeing h points give (consistency
  /// corrected), ppm; NaN when no trimmed fit was made.
  double trimmedSpreadPpm = std::numeric_limits<double>::quiet_NaN();
};

/// The rule, deterministic. Weighted least squares (rows scaled by PpmRowScales of the
/// calibration's constants on entry, so that residuals are ppm of m/z). With more than k + 1
/// points (k constants): least trimmed squares over h = ⌊(n + k + 1)/2⌋ points (from every
/// elemental subset of k points when there are at most kTrimmedStarts, else kDrawnTrimmedStarts
/// of them drawn by a fixed-seed generator, each improved by concentration steps) gives a start
/// that up to n − h outliers cannot move, and the points within kTrimmedCutoff of its spread are
/// used. Then, until the used set no longer changes: fit the used points; a used point's externally
/// studentized error (its residual / (s₍ᵢ₎ √(1 − hᵢ)), s₍ᵢ₎ the spread of the others) and an
/// excluded point's prediction error (/ (s √(1 + h*))) are each measured against StudentTQuantile
/// of rule.tailProbability at their degrees of freedom; the used point farthest beyond is excluded,
/// else the excluded point nearest within is taken back, unless that pushes a used point
/// beyond: the two then trade places when the set with the excluded one instead leaves every
/// used point within and a smaller sum of squares, else it stays excluded. Never fewer than
/// k + 2 used. Leaves
/// `calibration` at the returned constants. Throws DataError when the points do not determine
/// the law (too few, rank deficient). With rule.correctedStart, k is 2 (the correction's
/// columns) and the returned constants are those of the corrected law.
RobustFit FitRejectingOutliers(const std::vector<CalibrationPoint>& points,
                               CalibrationUnderFit& calibration, const OutlierRule& rule);

/// Elemental subsets of the trimmed fit enumerated when there are at most this many ...
inline constexpr std::size_t kTrimmedStarts = 500;
/// ... else this many drawn: with up to 30% outliers among the matched calibrants, a drawn subset
/// of 5 is clean with chance 0.17, so 150 draws miss every clean one with chance 1e-12.
inline constexpr std::size_t kDrawnTrimmedStarts = 150;
/// After the trimmed fit, points within this many of its spreads are used at first: 3 keeps a
/// normal error with chance 0.997, and the judgement that follows takes back any good one lost.
inline constexpr double kTrimmedCutoff = 3.0;

}  // namespace Tavix::Host
