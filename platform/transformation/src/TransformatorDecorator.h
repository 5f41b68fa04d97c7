// TransformatorDecorator: what the module's decorators share, the transformator they wrap.
#pragma once

#include <string>

#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/CCO/ICalibrationTransformatorDecorator.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/CQMFPtr.h"

namespace Tavix::CCO::Transformation {

/// Holds one reference to the wrapped transformator, which may be null: a null one ends a chain,
/// and every conversion of a decorator without one throws. Copies share the wrapped
/// transformator. Chains are not locked: whoever shares one serialises its changes.
class TransformatorDecorator : public QMF::CQMF,
                               public virtual ICalibrationTransformator,
                               public virtual ICalibrationTransformatorDecorator {
 public:
  /// The wrapped transformator's constants object; null when there is none.
  QMF::CQMFPtr<ICalibrationConstantsFunctional> GetCalibrationConstants() override;
  QMF::CQMFPtr<ICalibrationTransformator> GetDecoratedTransformator() override;
  void SetDecoratedTransformator(
      const QMF::CQMFPtr<ICalibrationTransformator>& transformator) override;

 protected:
  /// `className` is the full C++ name that exceptions give as their function's class.
  TransformatorDecorator(QMF::CQMFPtr<ICalibrationTransformator> decorated, const char* className);
  TransformatorDecorator(const TransformatorDecorator& other) = default;

  /// The wrapped transformator, for a conversion named `operation`; throws
  /// "Tavix.QMF.Exception.InvalidOperation" when there is none.
  QMF::CQMFPtr<ICalibrationTransformator> RequireDecorated(const char* operation) const;
  /// "<className>::<operation>", the function name of an exception.
  std::string FunctionName(const char* operation) const;

 private:
  QMF::CQMFPtr<ICalibrationTransformator> m_decorated;
  const char* m_className;
};

}  // namespace Tavix::CCO::Transformation
