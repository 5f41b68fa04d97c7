// ICalibrationTransformatorHPC: a decorator that corrects the masses of the transformator it wraps
// by a ppm polynomial of the mass.
#pragma once

#include <vector>

#include "Tavix/CCO/Export.h"
#include "Tavix/QMF/IObject.h"

namespace Tavix::CCO {

/// With coefficients a0, a1, a2 and the wrapped mass m, p = a0 + a1·m + a2·m² (ppm) and the
/// corrected mass is m / (1 + p·1e-6). Every HPC transformator is also an
/// ICalibrationTransformator and an ICalibrationTransformatorDecorator.
class TAVIX_CCO_API ICalibrationTransformatorHPC : public virtual QMF::IObject {
 public:
  /// The coefficients a0, a1, a2, in that order.
  virtual std::vector<double> GetCorrectionCoefficients() = 0;
  /// Replaces the coefficients; expects exactly three values.
  virtual void SetCorrectionCoefficients(const std::vector<double>& coefficients) = 0;
  ~ICalibrationTransformatorHPC() override;
};

}  // namespace Tavix::CCO
