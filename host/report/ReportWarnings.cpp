// The warnings a calibration report carries.
#include "host/report/ReportWarnings.h"

#include <cmath>

#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// Decimals of the ppm values quoted in warnings.
constexpr int kWarningPpmDecimals = 1;
/// Points the deviation figures need: they divide by n - 1.
constexpr std::size_t kMinimumDeviationPoints = 2;

}  // namespace

// Judges the figures already in the report and recomputes none of them. The list is empty when
// nothing stands out.
std::vector<std::string> CollectWarnings(const CalibrationReport& report) {
  std::vector<std::string> warnings;
  const std::size_t pointCount = report.points.size();
  // Compared, not subtracted, so fewer points than constants also counts: 2 points with 2
  // constants give true, and so do 1 with 2.
  const bool noFreedomLeft = pointCount <= report.degreesOfFreedomUsed;
  if (noFreedomLeft) {
    warnings.push_back("the fit has no degree of freedom left (" + std::to_string(pointCount) +
                       " points, " + std::to_string(report.degreesOfFreedomUsed) +
                       " constants fitted): the residuals say nothing about the calibration");
  }
  if (report.stdDevPpmUnbiased == kUnbiasedDeviationUnavailable) {
    std::string reason;
    // The first matching reason wins. A single point with no constants fitted passes this test (1
    // <= 0 is false) and gets the two-point reason instead.
    if (noFreedomLeft) {
      reason = "no degree of freedom is left";
    } else if (pointCount < kMinimumDeviationPoints) {
      reason = "it needs at least two points";
    } else {
      reason = "its gamma-function correction is out of range for " + std::to_string(pointCount) +
               " points";
    }
    warnings.push_back("the bias-corrected deviation cannot be formed (reported as -1): " + reason);
  }
  std::size_t largeCount = 0;
  // The errors' column alone is scanned; a point's whole record is made only for a warning.
  const std::vector<double>& errors = report.points.errorsPpm;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    // NaN compares false, so a point with a NaN error gets no warning here, while an infinite
    // error does. An error of exactly the limit is not reported.
    if (!(std::fabs(errors[i]) > kLargeErrorPpm)) continue;
    // Counting goes on after the naming stops, because the closing line needs the total: 23 large
    // errors give 20 named points and "... and 3 more points".
    if (++largeCount > kMaxPointWarnings) continue;
    const PointResult point = report.points[i];
    warnings.push_back(report.source + ":" + std::to_string(point.line) + ": the point at m/z " +
                       FormatShortest(point.referenceMass) + " is off by " +
                       FormatFixed(point.errorPpm, kWarningPpmDecimals) + " ppm (more than " +
                       FormatShortest(kLargeErrorPpm) + " ppm)");
  }
  if (largeCount > kMaxPointWarnings) {
    const std::size_t more = largeCount - kMaxPointWarnings;
    warnings.push_back("... and " + std::to_string(more) +
                       (more == 1 ? " more point" : " more points") + " beyond " +
                       FormatShortest(kLargeErrorPpm) + " ppm");
  }
  return warnings;
}

}  // namespace Tavix::Host
