// Linear least-squares fit of a time-of-flight law to calibration points.
//
//   TimeLawFitResult fit = FitTimeLaw(TimeLawModel::kTOF2, points, "mix.csv");
//   // fit.constants: c1..c5 minimising the sum of (t_i - law(m_i))^2 over the points
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/fit/CalibrationPoint.h"
#include "host/fit/TimeLaw.h"

namespace Tavix::Host {

struct TimeLawFitResult {
  std::vector<double> constants;  // c1.. in the units of ConstantUnit
  std::size_t rank = 0;           // numerical rank of the design matrix: the constant count
};

/// The smallest number of points a fit of `model` accepts: one more than its constants, so that
/// at least one degree of freedom is left for the deviation figures.
std::size_t MinimumFitPoints(TimeLawModel model);

/// Fits the constants of `model` to the points: the flight times are the observations, the
/// terms m^(j/2) of the reference masses the columns. The columns are scaled to unit norm and
/// solved by a column-pivoting Householder QR, whose pivots reveal the rank; the solution is
/// then unscaled.
///
/// Throws DataError (messages start with `sourceName`) for fewer than MinimumFitPoints(model)
/// points, for points that do not determine every constant (numerical rank below the constant
/// count, e.g. too few distinct reference masses), and for a system too large for doubles.
TimeLawFitResult FitTimeLaw(TimeLawModel model, const std::vector<CalibrationPoint>& points,
                            const std::string& sourceName);

/// The same on the points' columns: flight times and reference masses of equal length.
TimeLawFitResult FitTimeLaw(TimeLawModel model, const std::vector<double>& raws,
                            const std::vector<double>& referenceMasses,
                            const std::string& sourceName);

}  // namespace Tavix::Host
