// The choice between the free constants and a correction of the starting law.
#include "host/calibrate/StartCorrectionChoice.h"

#include <algorithm>
#include <cmath>

#include "host/fit/StudentT.h"
#include "host/fit/WeightedLawFit.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

// Fits the calibrants twice, once with every constant free and once with only an offset and scale
// of the starting law, and keeps one of the two. The free fit runs first, and its constants are
// saved because the second fit moves the shared calibration. An F test on the rows the correction
// uses then asks whether the extra constants earn their place. Leverages and a comparison of
// spreads decide whether calibrants only the free fit uses may be given up. When the free fit
// stays, calibrants that nothing else checks may be reported with it.
constexpr int kFigureDecimals = 2;
constexpr int kChanceDigits = 2;

double SquaredResiduals(TimeLawModel model, const std::vector<double>& constants,
                        const std::vector<double>& raws, const std::vector<double>& masses,
                        const std::vector<double>& scales) {
  double squares = 0.0;
  for (std::size_t i = 0; i < raws.size(); ++i) {
    const double residual = (raws[i] - EvaluateTimeLaw(model, constants, masses[i])) * scales[i];
    squares += residual * residual;
  }
  return squares;
}

/// The F test's chance that the free constants lower the sum of squares of these rows as much as
/// they do over the correction by fitting noise alone; NaN when the rows are too few or do not
/// fix the free constants.
double FreeConstantsChance(TimeLawModel model, const std::vector<double>& start,
                           const std::vector<double>& raws, const std::vector<double>& masses,
                           const std::vector<double>& scales) {
  const std::size_t k = ConstantCount(model);
  // Checked before the unsigned subtraction below, which would wrap with fewer rows than
  // constants.
  if (raws.size() < k + kLeastTestFreedom) return std::nan("");
  const WeightedLawFit free(model, raws, masses, scales);
  const WeightedLawFit correction(StartCorrection(model, start), raws, masses, scales);
  if (!free.Determined() || !correction.Determined()) return std::nan("");
  const double freeSquares = SquaredResiduals(model, free.Constants(), raws, masses, scales);
  const double correctionSquares =
      SquaredResiduals(model, correction.Constants(), raws, masses, scales);
  const auto extra = static_cast<double>(k - 2);
  const auto freedom = static_cast<double>(raws.size() - k);
  // The floor keeps a near-perfect free fit from dividing by almost zero and making a trivial gain
  // look significant.
  const double noise = std::max(freeSquares / freedom, kSpreadFloorPpm * kSpreadFloorPpm);
  return FisherTail(std::max(correctionSquares - freeSquares, 0.0) / extra / noise, extra, freedom);
}

}  // namespace

ChosenFit FitFreeOrCorrected(const std::vector<CalibrationPoint>& points,
                             CalibrationUnderFit& calibration, const OutlierRule& rule,
                             const std::vector<double>& start) {
  const TimeLawModel model = calibration.Model();
  const std::size_t k = ConstantCount(model);
  // Copied before the first fit moves the calibration, so that both fits start from the same
  // constants.
  const std::vector<double> entry = calibration.Constants();
  ChosenFit chosen;
  chosen.fit = FitRejectingOutliers(points, calibration, rule);
  const std::vector<double> freeConstants = calibration.Constants();
  // Puts the calibration back at the free constants, since the correction's fit may have moved it.
  // It captures chosen by reference, so pinnedDisagreeing must be filled in before the call to be
  // returned.
  const auto keepFree = [&](std::string why) {
    calibration.Use(freeConstants);
    chosen.why = std::move(why);
    return chosen;
  };
  // With two constants or fewer the correction saves nothing, and the F test would have no extra
  // degrees of freedom.
  if (start.size() != k || k <= 2) return keepFree("");

  OutlierRule correctionRule = rule;
  correctionRule.correctedStart = start;
  calibration.Use(entry);
  RobustFit corrected;
  // Only the correction's DataError is absorbed here; the free fit ran outside this block, so its
  // failure reaches the caller.
  try {
    corrected = FitRejectingOutliers(points, calibration, correctionRule);
  } catch (const DataError&) {
    return keepFree("every constant: no correction of the starting law fits the calibrants");
  }

  std::vector<double> raws;
  std::vector<double> masses;
  std::vector<double> scales;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!corrected.used[i]) continue;
    raws.push_back(points[i].raw);
    masses.push_back(points[i].referenceMass);
    scales.push_back(corrected.rowScales[i]);
  }
  if (raws.size() < k + kLeastTestFreedom) {
    return keepFree(
        "every constant: too few calibrants agree with a correction of the "
        "starting law to test it");
  }
  // The free law is refitted on the correction's rows and scales, because sums of squares taken
  // over different calibrants could not be compared.
  const WeightedLawFit freeOnSame(model, raws, masses, scales);
  if (!freeOnSame.Determined()) {
    return keepFree("every constant: the calibrants of the correction do not fix them");
  }
  const double freeSquares = SquaredResiduals(model, freeOnSame.Constants(), raws, masses, scales);
  const double correctionSquares =
      SquaredResiduals(model, corrected.constants, raws, masses, scales);
  const auto extra = static_cast<double>(k - 2);  // the correction fits two
  const auto freedom = static_cast<double>(raws.size() - k);
  const double noise = std::max(freeSquares / freedom, kSpreadFloorPpm * kSpreadFloorPpm);
  // With k = 4, 10 rows, squares of 6 free and 14 corrected, and a floor below 1 ppm: noise is 6 /
  // 6 = 1 and F is (14 - 6) / 2 / 1 = 4, a chance near 0.08, which does not favour the free
  // constants. The clamp at zero absorbs rounding when both fit equally well.
  const double f = std::max(correctionSquares - freeSquares, 0.0) / extra / noise;
  const double chance = FisherTail(f, extra, freedom);

  // The calibrants the free fit uses and the correction excludes: only pinned ones may be.
  std::vector<std::size_t> freeRows;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (chosen.fit.used[i]) freeRows.push_back(i);
  }
  std::vector<double> freeRaws;
  std::vector<double> freeMasses;
  std::vector<double> freeScales;
  for (const std::size_t i : freeRows) {
    freeRaws.push_back(points[i].raw);
    freeMasses.push_back(points[i].referenceMass);
    freeScales.push_back(chosen.fit.rowScales[i]);
  }
  const WeightedLawFit freeFit(model, freeRaws, freeMasses, freeScales);
  const std::vector<double> leverages = freeFit.Leverages();
  // Leverages must pair one to one with freeRows; a count that differs, or no rows, counts as not
  // only pinned.
  bool onlyPinned = leverages.size() == freeRows.size() && !freeRows.empty();
  std::vector<std::size_t> overruled;
  for (std::size_t place = 0; place < freeRows.size() && onlyPinned; ++place) {
    const std::size_t i = freeRows[place];
    if (corrected.used[i]) continue;
    // At leverage 0.8 a 10 ppm error shows as only 2 ppm in the free fit, so its acceptance there
    // says little.
    if (leverages[place] > kOverruledLeverage) {
      overruled.push_back(i);
    } else {
      onlyPinned = false;
    }
  }
  // Whether the free fit absorbs outliers: its used calibrants spread significantly more about
  // its law than the correction's about theirs.
  const double freeSpreadSquare =
      freeRows.size() > k ? std::max(SquaredResiduals(model, chosen.fit.constants, freeRaws,
                                                      freeMasses, freeScales) /
                                         static_cast<double>(freeRows.size() - k),
                                     kSpreadFloorPpm * kSpreadFloorPpm)
                          : 0.0;
  const double correctionSpreadSquare = std::max(
      correctionSquares / static_cast<double>(raws.size() - 2), kSpreadFloorPpm * kSpreadFloorPpm);
  // The size check comes first because the unsigned difference would wrap for k rows or fewer.
  const bool freeAbsorbs =
      freeRows.size() > k &&
      FisherTail(freeSpreadSquare / correctionSpreadSquare,
                 static_cast<double>(freeRows.size() - k),
                 static_cast<double>(raws.size() - 2)) < kAbsorbingTailProbability;
  const std::string test = "the free constants' F " + FormatFixed(f, kFigureDecimals) + " at " +
                           FormatShortest(extra) + " and " + FormatShortest(freedom) +
                           " degrees of freedom, chance " + FormatScientific(chance, kChanceDigits);
  const std::string tail = FormatShortest(kCorrectionTailProbability);
  // Both conditions are needed: the F test sees only the correction's rows, so the calibrants it
  // left out must be accounted for separately.
  if (chance >= kCorrectionTailProbability && (onlyPinned || freeAbsorbs)) {
    chosen.fit = std::move(corrected);
    chosen.corrected = true;
    chosen.why = "a correction of the starting law (time offset and scale): " + test +
                 " (the free constants win below " + tail + ")" +
                 (onlyPinned ? std::string()
                             : "; the free fit keeps calibrants the correction excludes, but its "
                               "used calibrants spread significantly more (chance below " +
                                   FormatShortest(kAbsorbingTailProbability) + ")");
    return chosen;
  }
  // The return above leaves only chances below kCorrectionTailProbability here when onlyPinned
  // holds, so 0.003 reports the overruled points and 1e-6 does not. Without onlyPinned the list
  // may be partial, as the loop stopped early.
  if (onlyPinned && chance >= kPlausibleCorrectionTail) {
    chosen.pinnedDisagreeing = std::move(overruled);
  }
  if (chance < kCorrectionTailProbability && chosen.pinnedDisagreeing.empty()) {
    // Whether the correction fails only through calibrants that pin the free law on its rows:
    // without them it passes, so those calibrants, which no other checks, are what bends it.
    const std::vector<double> sameLeverages = freeOnSame.Leverages();
    std::vector<double> checkedRaws;
    std::vector<double> checkedMasses;
    std::vector<double> checkedScales;
    std::vector<std::size_t> pinning;
    std::size_t place = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (!corrected.used[i]) continue;
      // The leverages have one entry per used calibrant, so place advances only past the skip
      // above, and for pinning rows too.
      if (sameLeverages[place++] > kOverruledLeverage) {
        pinning.push_back(i);
        continue;
      }
      checkedRaws.push_back(points[i].raw);
      checkedMasses.push_back(points[i].referenceMass);
      checkedScales.push_back(corrected.rowScales[i]);
    }
    const double checkedChance =
        FreeConstantsChance(model, start, checkedRaws, checkedMasses, checkedScales);
    // A NaN chance, from too few remaining rows or undetermined constants, fails this comparison
    // and reports nothing.
    if (!pinning.empty() && checkedChance >= kCorrectionTailProbability) {
      chosen.pinnedDisagreeing = std::move(pinning);
    }
  }
  if (chance < kCorrectionTailProbability)
    return keepFree("every constant: " + test + ", below " + tail);
  // Reached when the F test did not favour the free constants but the excluded calibrants could
  // not be explained by leverage or by a wider spread.
  return keepFree(
      "every constant: a correction of the starting law excludes calibrants the free fit "
      "judges good, and these spread no more about the free law than the correction's about "
      "its own");
}

}  // namespace Tavix::Host
