// The leave-one-out error of a calibration: how far each calibrant lies from a fit made
// without it, the honest prediction error between calibrants that in-sample figures hide.
//
//   std::vector<double> errors = LeaveOneOutErrorsPpm(usedPoints, calibration);
//   double figure = RootMeanSquare(errors);  // ppm
#pragma once

#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/fit/CalibrationPoint.h"

namespace Tavix::Host {

/// For each point, its ppm error (the module's) under the least-squares constants fitted to all
/// the other points. Needs MinimumFitPoints + 1 points (each fit leaves one out); with fewer the
/// result is empty. `calibration` is left at the constants it had.
std::vector<double> LeaveOneOutErrorsPpm(const std::vector<CalibrationPoint>& points,
                                         CalibrationUnderFit& calibration);

/// sqrt(mean of the squares); NaN for no values.
double RootMeanSquare(const std::vector<double>& values);

}  // namespace Tavix::Host
