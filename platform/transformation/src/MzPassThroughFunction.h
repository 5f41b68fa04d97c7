// MzPassThroughFunction: the reference m/z pass-through calibration function, the innermost link
// of a chain for spectra already in m/z: raw value = mass.
//
//   // An HPC transformator around it corrects measured m/z by a ppm polynomial:
//   CQMFPtr<IObject> function = CreateQMFObjectWithArgs(MzPassThroughFunctionClassId(), version,
//   {});
#pragma once

#include <vector>

#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::CCO::Transformation {

/// Maps every finite positive value to itself, both ways; a value that is not finite or not
/// positive is no m/z and is refused with a framework exception naming it, as a time law refuses
/// a flight time it cannot map. It has no constants: GetCalibrationConstants gives null. A vector
/// conversion that throws leaves its output as it was.
class MzPassThroughFunction final : public QMF::CQMF, public virtual ICalibrationTransformator {
 public:
  MzPassThroughFunction();

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  /// From no arguments.
  static QMF::CQMFPtr<QMF::IObject> CreateObject(
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args);

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  /// Null: the function has no constants object.
  QMF::CQMFPtr<ICalibrationConstantsFunctional> GetCalibrationConstants() override;
  double RawToMass(double rawValue) override;
  void RawToMassVector(const std::vector<double>& rawValues, std::vector<double>& masses) override;
  double MassToRaw(double mass) override;
  void MassToRawVector(const std::vector<double>& masses, std::vector<double>& rawValues) override;
};

}  // namespace Tavix::CCO::Transformation
