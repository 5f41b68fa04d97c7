// The leave-one-out error of a calibration.
#include "host/calibrate/LeaveOneOut.h"

#include <cmath>
#include <limits>

#include "host/fit/TimeLawFit.h"

namespace Tavix::Host {

std::vector<double> LeaveOneOutErrorsPpm(const std::vector<CalibrationPoint>& points,
                                         CalibrationUnderFit& calibration) {
  std::vector<double> errors;
  if (points.size() < MinimumFitPoints(calibration.Model()) + 1) return errors;
  const std::vector<double> original = calibration.Constants();
  errors.reserve(points.size());
  std::vector<CalibrationPoint> others;
  others.reserve(points.size() - 1);
  for (std::size_t left = 0; left < points.size(); ++left) {
    others.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i != left) others.push_back(points[i]);
    }
    calibration.Use(calibration.Fit(others));
    errors.push_back(
        calibration.ErrorsPpm({points[left].raw}, {points[left].referenceMass}).front());
  }
  calibration.Use(original);
  return errors;
}

double RootMeanSquare(const std::vector<double>& values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0.0;
  for (const double value : values) sum += value * value;
  return std::sqrt(sum / static_cast<double>(values.size()));
}

}  // namespace Tavix::Host
