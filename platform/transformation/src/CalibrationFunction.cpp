// CalibrationFunction: the conversions shared by the TOF1 and TOF2 calibration functions.
#include "CalibrationFunction.h"

#include "VectorConversion.h"

namespace Tavix::CCO::Transformation {

CalibrationFunction::CalibrationFunction() : CQMF(_Bool(true)) {}

double CalibrationFunction::RawToMass(double rawValue) { return CurrentLaw().Mass(rawValue); }

void CalibrationFunction::RawToMassVector(const std::vector<double>& rawValues,
                                          std::vector<double>& masses) {
  const TimeOfFlightLaw law = CurrentLaw();
  ConvertEach(rawValues, masses, [&law](double rawValue) { return law.Mass(rawValue); });
}

double CalibrationFunction::MassToRaw(double mass) { return CurrentLaw().FlightTime(mass); }

void CalibrationFunction::MassToRawVector(const std::vector<double>& masses,
                                          std::vector<double>& rawValues) {
  const TimeOfFlightLaw law = CurrentLaw();
  ConvertEach(masses, rawValues, [&law](double mass) { return law.FlightTime(mass); });
}

}  // namespace Tavix::CCO::Transformation
