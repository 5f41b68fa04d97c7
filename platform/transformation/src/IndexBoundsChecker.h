// IndexBoundsChecker: the reference index-bounds checker, a decorator that refuses raw values,
// read as sample indices, outside its bounds.
#pragma once

#include <vector>

#include "BoundsChecker.h"
#include "Tavix/CCO/ICalibrationTransformatorIndexBoundsChecker.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::CCO::Transformation {

/// Reads raw values as sample indices and refuses those outside [lower, upper]; the bounds are
/// doubles, so fractional indices of interpolated positions are checked as they are.
class IndexBoundsChecker final : public BoundsChecker,
                                 public virtual ICalibrationTransformatorIndexBoundsChecker {
 public:
  IndexBoundsChecker(QMF::CQMFPtr<ICalibrationTransformator> decorated, double lower, double upper);
  IndexBoundsChecker(const IndexBoundsChecker& other) = default;

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  /// From (wrapped transformator as IObject, or null; Real64 lower; Real64 upper). A checker
  /// made around null converts nothing until it is given a transformator.
  static QMF::CQMFPtr<QMF::IObject> CreateObject(
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args);

  /// Shares the wrapped transformator with this checker.
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  double GetLowerIndexBound() override { return LowerBound(); }
  void SetLowerIndexBound(const double& bound) override { SetLowerBound(bound); }
  double GetUpperIndexBound() override { return UpperBound(); }
  void SetUpperIndexBound(const double& bound) override { SetUpperBound(bound); }
};

}  // namespace Tavix::CCO::Transformation
