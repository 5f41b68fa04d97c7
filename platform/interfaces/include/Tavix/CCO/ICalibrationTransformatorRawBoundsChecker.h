// ICalibrationTransformatorRawBoundsChecker: a decorator that refuses raw values outside bounds.
#pragma once

#include "Tavix/CCO/Export.h"
#include "Tavix/QMF/IObject.h"

namespace Tavix::CCO {

/// Carries a lower and an upper raw bound, changed in place. Every raw-bounds checker is also an
/// ICalibrationTransformator and an ICalibrationTransformatorDecorator.
class TAVIX_CCO_API ICalibrationTransformatorRawBoundsChecker : public virtual QMF::IObject {
 public:
  virtual double GetLowerRawBound() = 0;
  virtual void SetLowerRawBound(const double& bound) = 0;
  virtual double GetUpperRawBound() = 0;
  virtual void SetUpperRawBound(const double& bound) = 0;
  ~ICalibrationTransformatorRawBoundsChecker() override;
};

}  // namespace Tavix::CCO
