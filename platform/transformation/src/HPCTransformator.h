// HPCTransformator: the reference HPC transformator, a decorator that corrects the masses of the
// transformator it wraps by a ppm polynomial of the mass.
#pragma once

#include <array>
#include <vector>

#include "Tavix/CCO/ICalibrationTransformatorHPC.h"
#include "Tavix/QMF/IType.h"
#include "TransformatorDecorator.h"

namespace Tavix::CCO::Transformation {

/// With the wrapped mass m and coefficients a0, a1, a2: p = a0 + a1·m + a2·m² (ppm) and the
/// corrected mass is m / (1 + p·1e-6). MassToRaw inverts the correction to full precision, on
/// the branch where the corrected mass rises with m, and passes the uncorrected mass on. A mass
/// whose scale 1 + p·1e-6 is not positive, or a corrected mass that no mass on that branch is
/// corrected to, throws "Tavix.QMF.Exception.InvalidArgument" naming it.
class HPCTransformator final : public TransformatorDecorator,
                               public virtual ICalibrationTransformatorHPC {
 public:
  using Coefficients = std::array<double, 3>;

  HPCTransformator(QMF::CQMFPtr<ICalibrationTransformator> decorated,
                   const Coefficients& coefficients);
  HPCTransformator(const HPCTransformator& other) = default;

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  /// From (wrapped transformator as IObject, not null; Real64 a0, a1, a2).
  static QMF::CQMFPtr<QMF::IObject> CreateObject(
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args);

  /// Shares the wrapped transformator with this one.
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  double RawToMass(double rawValue) override;
  void RawToMassVector(const std::vector<double>& rawValues, std::vector<double>& masses) override;
  double MassToRaw(double mass) override;
  void MassToRawVector(const std::vector<double>& masses, std::vector<double>& rawValues) override;

  std::vector<double> GetCorrectionCoefficients() override;
  /// Throws "Tavix.QMF.Exception.InvalidArgument" unless given exactly three values.
  void SetCorrectionCoefficients(const std::vector<double>& coefficients) override;

 private:
  Coefficients m_coefficients;
};

}  // namespace Tavix::CCO::Transformation
