// Whether to fit every constant of the law or only a correction of the starting law (a time
// offset and a scale of flight times, the way a TOF drifts): the correction, with two constants,
// pins no law on one calibrant, so an outlier at an end of the range shows as one; it is kept
// unless the free constants explain significantly more than noise.
//
//   ChosenFit chosen = FitFreeOrCorrected(points, calibration, rule, startingConstants);
//   if (chosen.corrected) { /* chosen.fit is the correction's, two constants fitted */ }
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/calibrate/OutlierRejection.h"
#include "host/fit/CalibrationPoint.h"

namespace Tavix::Host {

/// The free constants win when the F test of their extra constants over the correction, on the
/// calibrants the correction uses, gives a chance below this that noise alone lowers the sum of
/// squares so much: one correct correction in a hundred is given up by chance.
inline constexpr double kCorrectionTailProbability = 0.01;
/// The correction may exclude a calibrant the free fit uses only where the free fit's leverage
/// exceeds this: there the free fit is pinned by that calibrant and cannot judge it (its error e
/// shows as only (1 − h)·e), while a calibrant of lower leverage it has judged and kept.
inline constexpr double kOverruledLeverage = 0.5;
/// ... or, where it excludes calibrants the free fit uses with low leverage, when the free fit's
/// used calibrants spread more about its law than the correction's about theirs with a chance
/// below this (F test of the two variances): the free constants then bend to follow outliers.
inline constexpr double kAbsorbingTailProbability = 0.05;
/// A free fit kept although the correction fits the others this plausibly (chance of its F above
/// this) and disagrees only with calibrants pinning the free law: those calibrants are suspect,
/// as the free law near them rests on them alone. A correction far below it is simply not the
/// law (a start of another shape), and its disagreements mean nothing.
inline constexpr double kPlausibleCorrectionTail = 1e-4;
/// The F test needs this many degrees of freedom beyond the free constants.
inline constexpr std::size_t kLeastTestFreedom = 2;

struct ChosenFit {
  RobustFit fit;           // the kept fit, over the points given
  bool corrected = false;  // fit is the correction of the starting law
  std::string why;         // the test and its figures, in the report's words
  /// When the free fit is kept although the correction is plausible (kPlausibleCorrectionTail)
  /// and excludes only calibrants that pin the free law (leverage above kOverruledLeverage), or
  /// fails the F test only through calibrants that pin the free law on its rows (without them it
  /// passes): those points. The free law then rests on
  /// calibrants nothing checks.
  std::vector<std::size_t> pinnedDisagreeing;
};

/// Fits `points` both ways (FitRejectingOutliers with `rule`, and with rule.correctedStart =
/// `start`, from the same row scales) and keeps the correction when (1) the F test on the
/// calibrants it uses does not favour the free constants (chance ≥ kCorrectionTailProbability;
/// residual SDs below kSpreadFloorPpm count as that), and (2) every calibrant the free fit uses
/// and the correction excludes has a free leverage above kOverruledLeverage. `start` must hold
/// the model's constants; with fewer than k + kLeastTestFreedom calibrants used by the
/// correction the free fit is kept. Leaves `calibration` at the kept constants. Throws what
/// FitRejectingOutliers throws for the free fit.
ChosenFit FitFreeOrCorrected(const std::vector<CalibrationPoint>& points,
                             CalibrationUnderFit& calibration, const OutlierRule& rule,
                             const std::vector<double>& start);

}  // namespace Tavix::Host
