// CalibrationFunction: the conversions shared by the TOF1 and TOF2 calibration functions.
#pragma once

#include <vector>

#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/QMF/CQMF.h"
#include "TimeOfFlightLaw.h"

namespace Tavix::CCO::Transformation {

/// Converts through the law of the function's constants as they are at the start of each call:
/// raw values are flight times in ns, masses m/z in Da. Values the law cannot map throw (see
/// TimeOfFlightLaw); a vector conversion that throws leaves its output as it was.
class CalibrationFunction : public QMF::CQMF, public virtual ICalibrationTransformator {
 public:
  double RawToMass(double rawValue) override;
  void RawToMassVector(const std::vector<double>& rawValues, std::vector<double>& masses) override;
  double MassToRaw(double mass) override;
  void MassToRawVector(const std::vector<double>& masses, std::vector<double>& rawValues) override;

 protected:
  CalibrationFunction();

  /// The law of the constants as they are now.
  virtual TimeOfFlightLaw CurrentLaw() const = 0;
};

}  // namespace Tavix::CCO::Transformation
