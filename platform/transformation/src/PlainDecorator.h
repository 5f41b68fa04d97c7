// PlainDecorator: the reference plain decorator, which passes every conversion through.
#pragma once

#include <vector>

#include "Tavix/QMF/IType.h"
#include "TransformatorDecorator.h"

namespace Tavix::CCO::Transformation {

/// Adds nothing to the transformator it wraps: a link of a chain that only decorates.
class PlainDecorator final : public TransformatorDecorator {
 public:
  explicit PlainDecorator(QMF::CQMFPtr<ICalibrationTransformator> decorated);
  PlainDecorator(const PlainDecorator& other) = default;

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  /// From (wrapped transformator as IObject, not null).
  static QMF::CQMFPtr<QMF::IObject> CreateObject(
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args);

  /// Shares the wrapped transformator with this one.
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  double RawToMass(double rawValue) override;
  void RawToMassVector(const std::vector<double>& rawValues, std::vector<double>& masses) override;
  double MassToRaw(double mass) override;
  void MassToRawVector(const std::vector<double>& masses, std::vector<double>& rawValues) override;
};

}  // namespace Tavix::CCO::Transformation
