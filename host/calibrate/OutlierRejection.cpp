// The robust fit: least squares with calibrants excluded one at a time by median and MAD.
#include "host/calibrate/OutlierRejection.h"

#include <algorithm>
#include <cmath>

#include "host/NumberText.h"
#include "host/TimeLawFit.h"
#include "host/calibrate/Leverage.h"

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
    // Each used point is judged by its error divided by √(1 - leverage): a point at the edge of
    // the range pulls the fit towards itself, so that its own error understates how far it lies
    // and its neighbours' errors grow instead; the division undoes that.
    const std::vector<double> leverages = FitLeverages(calibration.Model(), usedPoints);
    std::vector<double> standardized(usedPoints.size(), 0.0);
    for (std::size_t k = 0; k < usedPoints.size(); ++k) {
      const double freedom = 1.0 - leverages[k];
      // A point that alone determines the fit there cannot be judged by the others.
      if (freedom > kSmallestFreedom) {
        standardized[k] = fit.errorsPpm[usedIndices[k]] / std::sqrt(freedom);
      }
    }
    const RobustSpread standardizedSpread = ComputeRobustSpread(standardized);
    fit.ruleSpreadPpm = std::max(standardizedSpread.ScaledMad(), kSpreadFloorPpm);
    if (!rule.rejectOutliers || usedCount <= fewestUsed) return fit;

    std::size_t worst = 0;
    for (std::size_t k = 1; k < standardized.size(); ++k) {
      if (std::fabs(standardized[k] - standardizedSpread.median) >
          std::fabs(standardized[worst] - standardizedSpread.median)) {
        worst = k;
      }
    }
    const double spreads =
        std::fabs(standardized[worst] - standardizedSpread.median) / fit.ruleSpreadPpm;
    if (!(spreads > rule.thresholdSpreads)) return fit;
    const std::size_t point = usedIndices[worst];
    fit.used[point] = false;
    --usedCount;
    fit.reasons[point] = "outlier: error " + SignedPpm(fit.errorsPpm[point]) + " (" +
                         SignedPpm(standardized[worst]) + " for its leverage), " +
                         FormatFixed(spreads, 1) + " robust SDs of " +
                         FormatFixed(fit.ruleSpreadPpm, kReasonDecimals) + " ppm from the median";
  }
}

}  // namespace Tavix::Host
