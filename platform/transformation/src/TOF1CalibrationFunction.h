// TOF1CalibrationFunction: the reference TOF1 calibration function, t = c1 + c2·√m + c3·m.
#pragma once

#include <vector>

#include "CalibrationFunction.h"
#include "TOF1Constants.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::CCO::Transformation {

/// Owns a TOF1Constants object and hands it out shared: setting a constant through it changes
/// the next conversion. A clone gets a copy of the constants object of its own.
class TOF1CalibrationFunction final : public CalibrationFunction {
 public:
  explicit TOF1CalibrationFunction(QMF::CQMFPtr<TOF1Constants> constants);

  static QMF::CQMFPtr<QMF::IType> GetStaticType();
  /// From 3 Real64: c1, c2, c3.
  static QMF::CQMFPtr<QMF::IObject> CreateObject(
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args);

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override;

  /// The function's own constants object, not a copy.
  QMF::CQMFPtr<ICalibrationConstantsFunctional> GetCalibrationConstants() override;

 private:
  TimeOfFlightLaw CurrentLaw() const override;

  QMF::CQMFPtr<TOF1Constants> m_constants;
};

}  // namespace Tavix::CCO::Transformation
