// The leave-one-out error of a calibration: how far each calibrant lies from a fit made
// without it, the honest prediction error between calibrants that in-sample figures hide.
//
//   std::vector<double> errors = LeaveOneOutErrorsPpm(usedPoints, rowScales, calibration);
//   LeaveOneOutFigure figure = SplitLeaveOneOut(errors, masses);  // interior RMS, ends apart
#pragma once

#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/fit/CalibrationPoint.h"
#include "host/fit/WeightedLawFit.h"

namespace Tavix::Host {

/// For each point, its ppm error (the module's) under the weighted least-squares constants
/// (WeightedLawFit with `rowScales`, one per point) fitted to all the other points. Needs
/// MinimumFitPoints + 1 points (each fit leaves one out); with fewer, or when a fit without one
/// point is not determined or gives a law the module cannot convert with (one that does not rise
/// from m = 0), the result is empty. `calibration` is left at the constants it had.
std::vector<double> LeaveOneOutErrorsPpm(const std::vector<CalibrationPoint>& points,
                                         const std::vector<double>& rowScales,
                                         CalibrationUnderFit& calibration);

/// The same over the columns of `basis` (a correction of a starting law: the others' fit of
/// that correction); it needs basis.columns + 1 points.
std::vector<double> LeaveOneOutErrorsPpm(const std::vector<CalibrationPoint>& points,
                                         const std::vector<double>& rowScales,
                                         CalibrationUnderFit& calibration, const LawBasis& basis);

/// The leave-one-out errors split by where a calibrant lies: the lowest and the highest mass
/// are predicted by extrapolating the others' fit, every other one by interpolating.
struct LeaveOneOutFigure {
  double interiorPpm;  // RMS of the interior calibrants' errors; NaN for none
  double lowEndPpm;    // the lowest-mass calibrant's error; NaN without errors
  double highEndPpm;   // the highest-mass one's
  std::size_t interiorCount;
};

/// `errors` and `masses` run over the same points (errors may be empty: every figure NaN).
LeaveOneOutFigure SplitLeaveOneOut(const std::vector<double>& errors,
                                   const std::vector<double>& masses);

/// sqrt(mean of the squares); NaN for no values.
double RootMeanSquare(const std::vector<double>& values);

}  // namespace Tavix::Host
