// TOF2CalibrationFunction: the reference TOF2 calibration function, t = c1 + c2·√m + c3·m +
// c4·m^1.5 + c5·m².
#pragma once

#include <vector>

#include "CalibrationFunction.h"
#include "TOF2Constants.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::CCO::Transformation {

/// Owns a TOF2Constants object and hands it out shared: setting a constant through it changes
/// the next conversion. A clone gets a copy of the constants object of its own.
class TOF2CalibrationFunction final : public CalibrationFunction {
 public:
  explicit TOF2CalibrationFunction(QMF::CQMFPtr<TOF2Constants> constants);

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  /// From 5 Real64: c1 to c5.
  static QMF::CQMFPtr<QMF::IObject> CreateObject(
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args);

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  /// The function's own constants object, not a copy.
  QMF::CQMFPtr<ICalibrationConstantsFunctional> GetCalibrationConstants() override;

 private:
  TimeOfFlightLaw CurrentLaw() const override;

  QMF::CQMFPtr<TOF2Constants> m_constants;
};

}  // namespace Tavix::CCO::Transformation
