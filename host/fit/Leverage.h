// The leverage of each calibration point in the least-squares fit of a time law.
//
//   std::vector<double> h = FitLeverages(TimeLawModel::kTOF2, points);
//   // h[i] in [0, 1]: how much point i's own flight time pulls the fitted law at its mass
#pragma once

#include <vector>

#include "host/fit/CalibrationPoint.h"
#include "host/fit/TimeLaw.h"

namespace Tavix::Host {

/// The diagonal of the hat matrix X (XᵀX)⁻¹ Xᵀ of the fit's design (the terms m^(j/2) of the
/// reference masses): h_i = |row i of Q|², Q the thin orthogonal factor of the unit-norm scaled
/// design. They sum to the number of constants. A point at the edge of the mass range has a
/// large one: its residual understates its error by the factor 1 - h_i, and residual / √(1 - h_i)
/// is comparable between points. Needs at least ConstantCount(model) points.
std::vector<double> FitLeverages(TimeLawModel model, const std::vector<CalibrationPoint>& points);

}  // namespace Tavix::Host
