// ICalibrationTransformatorIndexBoundsChecker: a decorator that refuses raw values, read as
// sample indices, outside bounds.
#pragma once

#include "Tavix/CCO/Export.h"
#include "Tavix/QMF/IObject.h"

namespace Tavix::CCO {

/// Carries a lower and an upper index bound as doubles, changed in place. Every index-bounds
/// checker is also an ICalibrationTransformator and an ICalibrationTransformatorDecorator.
class TAVIX_CCO_API ICalibrationTransformatorIndexBoundsChecker : public virtual QMF::IObject {
 public:
  virtual double GetLowerIndexBound() = 0;
  virtual void SetLowerIndexBound(const double& bound) = 0;
  virtual double GetUpperIndexBound() = 0;
  virtual void SetUpperIndexBound(const double& bound) = 0;
  ~ICalibrationTransformatorIndexBoundsChecker() override;
};

}  // namespace Tavix::CCO
