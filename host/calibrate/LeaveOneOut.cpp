// The leave-one-out error of a calibration.
#include "host/calibrate/LeaveOneOut.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/fit/TimeLawFit.h"
#include "host/fit/WeightedLawFit.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

// Measures how well a calibration predicts points it was not fitted to. Each point is left out in
// turn, the rest are refitted, and the module's ppm error of the missing point is taken under that
// law. The caller's calibration object serves as workspace and gets its constants back when the
// loop ends. The errors are all or nothing, so they stay aligned with the points, and
// SplitLeaveOneOut can separate the ends of the mass range from the interior by index.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

std::vector<double> LeaveOneOutErrorsPpm(const std::vector<CalibrationPoint>& points,
                                         const std::vector<double>& rowScales,
                                         CalibrationUnderFit& calibration) {
  // If MinimumFitPoints is 4, four points give an empty result and five are the first that yield
  // errors.
  if (points.size() < MinimumFitPoints(calibration.Model()) + 1) return {};
  return LeaveOneOutErrorsPpm(points, rowScales, calibration, FreeConstants(calibration.Model()));
}

std::vector<double> LeaveOneOutErrorsPpm(const std::vector<CalibrationPoint>& points,
                                         const std::vector<double>& rowScales,
                                         CalibrationUnderFit& calibration, const LawBasis& basis) {
  std::vector<double> errors;
  if (points.size() < basis.columns + 1) return errors;
  // Held by value, because each Use in the loop changes what Constants() refers to.
  const std::vector<double> original = calibration.Constants();
  errors.reserve(points.size());
  std::vector<double> raws;
  std::vector<double> masses;
  std::vector<double> scales;
  for (std::size_t left = 0; left < points.size(); ++left) {
    raws.clear();
    masses.clear();
    scales.clear();
    // The three vectors skip the same index, so row scales stay with their points. `rowScales` is
    // read at every point's index and must be as long as `points`.
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i == left) continue;
      raws.push_back(points[i].raw);
      masses.push_back(points[i].referenceMass);
      scales.push_back(rowScales[i]);
    }
    const WeightedLawFit fit(basis, raws, masses, scales);
    // One undetermined fit discards the errors gathered so far. It breaks rather than returns, so
    // that the original constants are put back below.
    if (!fit.Determined()) {
      errors.clear();
      break;
    }
    calibration.Use(fit.Constants());
    try {
      errors.push_back(
          calibration.ErrorsPpm({points[left].raw}, {points[left].referenceMass}).front());
    } catch (const DataError&) {
      // The others' law gives no mass (it does not rise from m = 0): no prediction, as for a
      // fit they do not determine.
      errors.clear();
      break;
    }
  }
  calibration.Use(original);
  return errors;
}

LeaveOneOutFigure SplitLeaveOneOut(const std::vector<double>& errors,
                                   const std::vector<double>& masses) {
  LeaveOneOutFigure figure{kNaN, kNaN, kNaN, 0};
  if (errors.empty() || errors.size() != masses.size()) return figure;
  // On equal masses both searches return the first, and the other point counts as interior. With
  // masses 500, 900, 1500, 2100 and errors 3, -1, 1, -4, the ends are 3 and -4 and the interior
  // RMS is 1 over two calibrants. A single point is both ends and leaves the interior at NaN.
  const auto low =
      static_cast<std::size_t>(std::min_element(masses.begin(), masses.end()) - masses.begin());
  const auto high =
      static_cast<std::size_t>(std::max_element(masses.begin(), masses.end()) - masses.begin());
  figure.lowEndPpm = errors[low];
  figure.highEndPpm = errors[high];
  std::vector<double> interior;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i != low && i != high) interior.push_back(errors[i]);
  }
  figure.interiorCount = interior.size();
  figure.interiorPpm = RootMeanSquare(interior);
  return figure;
}

double RootMeanSquare(const std::vector<double>& values) {
  if (values.empty()) return kNaN;
  double sum = 0.0;
  for (const double value : values) sum += value * value;
  return std::sqrt(sum / static_cast<double>(values.size()));
}

}  // namespace Tavix::Host
