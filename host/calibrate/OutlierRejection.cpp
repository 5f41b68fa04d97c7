// The robust fit: least squares with calibrants excluded one at a time by median and MAD.
#include "host/calibrate/OutlierRejection.h"

#include <algorithm>
#include <cmath>

#include "host/fit/Leverage.h"
#include "host/fit/TimeLawFit.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

constexpr int kReasonDecimals = 2;
/// 1 - leverage below this: the point alone fixes the law at its mass.
constexpr double kSmallestFreedom = 1e-9;

struct Columns {
  std::vector<double> raws;
  std::vector<double> references;
};

Columns ColumnsOf(const std::vector<CalibrationPoint>& points) {
  Columns columns;
  for (const CalibrationPoint& point : points) {
    columns.raws.push_back(point.raw);
    columns.references.push_back(point.referenceMass);
  }
  return columns;
}

std::string SignedPpm(double value) {
  return (value >= 0.0 ? "+" : "") + FormatFixed(value, kReasonDecimals) + " ppm";
}

/// The errors of the used points, in used order.
std::vector<double> UsedErrorsOf(const std::vector<double>& errors,
                                 const std::vector<std::size_t>& usedIndices) {
  std::vector<double> used;
  for (const std::size_t index : usedIndices) used.push_back(errors[index]);
  return used;
}

/// Median and scale (MAD × 1.4826, at least kSpreadFloorPpm) of errors divided by
/// √(1 - leverage), leaving out the point at `skipped` (none when it is errors.size()). A point
/// that alone fixes the fit at its mass tells nothing about the spread and is left out too.
struct Spread {
  double median = 0.0;
  double scale = 0.0;
};
Spread StandardizedSpread(const std::vector<double>& errors, const std::vector<double>& leverages,
                          std::size_t skipped) {
  std::vector<double> standardized;
  for (std::size_t k = 0; k < errors.size(); ++k) {
    const double freedom = 1.0 - leverages[k];
    if (k != skipped && freedom > kSmallestFreedom) {
      standardized.push_back(errors[k] / std::sqrt(freedom));
    }
  }
  const RobustSpread spread = ComputeRobustSpread(std::move(standardized));
  return Spread{spread.median, std::max(spread.ScaledMad(), kSpreadFloorPpm)};
}

/// The used point that lies farthest out, judged against the fit of the others.
struct Judgement {
  std::size_t index = 0;      // in the used points
  double predictedPpm = 0.0;  // its error under the fit of the others
  double scalePpm = 0.0;      // the others' robust spread under that fit
  double spreads = 0.0;       // how many of those its standardized error lies from their median
};

/// For each used point i: fit the others, take every used point's error under that fit; the
/// others' errors, standardized by their leverages in that fit, give a median and a robust
/// scale, and point i's own error (a prediction), standardized by √(1 - h_i) of the whole fit,
/// is measured in that scale. An outlier thus meets a scale it did not inflate: with few
/// calibrants a fit that contains one spreads its error over its neighbours, so that the whole
/// fit's residuals hide it (a 30 ppm calibrant among ten, TOF2, shows as 20 ppm with
/// neighbours at 8). Ties go to the first point. Leaves `calibration` at the last fit.
Judgement JudgeEachAgainstTheOthers(const std::vector<CalibrationPoint>& used,
                                    const std::vector<double>& leverages,
                                    CalibrationUnderFit& calibration) {
  const Columns columns = ColumnsOf(used);
  Judgement worst;
  worst.spreads = -1.0;
  std::vector<CalibrationPoint> others;
  for (std::size_t left = 0; left < used.size(); ++left) {
    const double freedom = 1.0 - leverages[left];
    if (!(freedom > kSmallestFreedom)) continue;
    others.clear();
    for (std::size_t k = 0; k < used.size(); ++k) {
      if (k != left) others.push_back(used[k]);
    }
    calibration.Use(calibration.Fit(others));
    const std::vector<double> errors = calibration.ErrorsPpm(columns.raws, columns.references);
    std::vector<double> othersLeverages = FitLeverages(calibration.Model(), others);
    othersLeverages.insert(othersLeverages.begin() + static_cast<std::ptrdiff_t>(left), 0.0);
    const Spread spread = StandardizedSpread(errors, othersLeverages, left);
    const double spreads =
        std::fabs(errors[left] * std::sqrt(freedom) - spread.median) / spread.scale;
    if (spreads > worst.spreads) {
      worst = Judgement{left, errors[left], spread.scale, spreads};
    }
  }
  return worst;
}

}  // namespace

RobustFit FitRejectingOutliers(const std::vector<CalibrationPoint>& points,
                               CalibrationUnderFit& calibration, const OutlierRule& rule) {
  const std::size_t fewestUsed = MinimumFitPoints(calibration.Model()) + 1;
  const Columns all = ColumnsOf(points);
  RobustFit fit;
  fit.used.assign(points.size(), true);
  fit.reasons.assign(points.size(), std::string());
  std::size_t usedCount = points.size();
  while (true) {
    std::vector<CalibrationPoint> usedPoints;
    std::vector<std::size_t> usedIndices;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (!fit.used[i]) continue;
      usedPoints.push_back(points[i]);
      usedIndices.push_back(i);
    }
    fit.constants = calibration.Fit(usedPoints);
    calibration.Use(fit.constants);
    fit.errorsPpm = calibration.ErrorsPpm(all.raws, all.references);
    std::vector<double> usedErrors;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (fit.used[i]) usedErrors.push_back(fit.errorsPpm[i]);
    }
    fit.spread = ComputeRobustSpread(std::move(usedErrors));
    const std::vector<double> leverages = FitLeverages(calibration.Model(), usedPoints);
    fit.ruleSpreadPpm =
        StandardizedSpread(UsedErrorsOf(fit.errorsPpm, usedIndices), leverages, usedPoints.size())
            .scale;
    if (!rule.rejectOutliers || usedCount <= fewestUsed) return fit;

    const Judgement worst = JudgeEachAgainstTheOthers(usedPoints, leverages, calibration);
    calibration.Use(fit.constants);
    if (!(worst.spreads > rule.thresholdSpreads)) return fit;
    const std::size_t point = usedIndices[worst.index];
    fit.used[point] = false;
    --usedCount;
    fit.reasons[point] = "outlier: error " + SignedPpm(worst.predictedPpm) +
                         " under the fit of the others, " + FormatFixed(worst.spreads, 1) +
                         " robust SDs of " + FormatFixed(worst.scalePpm, kReasonDecimals) +
                         " ppm from their median";
  }
}

}  // namespace Tavix::Host
