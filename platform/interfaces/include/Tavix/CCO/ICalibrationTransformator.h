// ICalibrationTransformator: an object that turns raw measurement values into masses.
//
//   std::vector<double> masses;
//   transformator->RawToMassVector(flightTimes, masses);
#pragma once

#include <vector>

#include "Tavix/CCO/Export.h"
#include "Tavix/CCO/ICalibrationConstantsFunctional.h"
#include "Tavix/QMF/CQMFPtr.h"

namespace Tavix::CCO {

/// Conversions throw a framework exception for a value they cannot map; they never make up a
/// result. Decorating transformators pass GetCalibrationConstants on to the one they wrap.
class TAVIX_CCO_API ICalibrationTransformator : public virtual QMF::IObject {
 public:
  /// The transformator's own constants object (not a copy), shared; may be null.
  virtual QMF::CQMFPtr<ICalibrationConstantsFunctional> GetCalibrationConstants() = 0;
  /// Replaces `masses` by one mass per raw value, in order.
  virtual void RawToMassVector(const std::vector<double>& rawValues,
                               std::vector<double>& masses) = 0;
  virtual double RawToMass(double rawValue) = 0;
  virtual double MassToRaw(double mass) = 0;
  /// Replaces `rawValues` by one raw value per mass, in order.
  virtual void MassToRawVector(const std::vector<double>& masses,
                               std::vector<double>& rawValues) = 0;
  ~ICalibrationTransformator() override;
};

}  // namespace Tavix::CCO
