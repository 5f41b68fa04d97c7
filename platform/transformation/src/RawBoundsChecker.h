// RawBoundsChecker: the reference raw-bounds checker, a decorator that refuses raw values outside
// its bounds.
#pragma once

#include <vector>

#include "BoundsChecker.h"
#include "Tavix/CCO/ICalibrationTransformatorRawBoundsChecker.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::CCO::Transformation {

/// Refuses raw values outside [lower, upper].
class RawBoundsChecker final : public BoundsChecker,
                               public virtual ICalibrationTransformatorRawBoundsChecker {
 public:
  RawBoundsChecker(QMF::CQMFPtr<ICalibrationTransformator> decorated, double lower, double upper);
  RawBoundsChecker(const RawBoundsChecker& other) = default;

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  /// From (wrapped transformator as IObject, or null; Real64 lower; Real64 upper). A checker
  /// made around null converts nothing until it is given a transformator.
  static QMF::CQMFPtr<QMF::IObject> CreateObject(
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args);

  /// Shares the wrapped transformator with this checker.
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  double GetLowerRawBound() override { return LowerBound(); }
  void SetLowerRawBound(const double& bound) override { SetLowerBound(bound); }
  double GetUpperRawBound() override { return UpperBound(); }
  void SetUpperRawBound(const double& bound) override { SetUpperBound(bound); }
};

}  // namespace Tavix::CCO::Transformation
