// CalibrationFunction: the conversions shared by the TOF1 and TOF2 calibration functions.
#include "CalibrationFunction.h"

namespace Tavix::CCO::Transformation {

CalibrationFunction::CalibrationFunction() : CQMF(_Bool(true)) {}

// The derived class supplies the law through CurrentLaw, so this class stores no constants and
// needs no update when they change.
double CalibrationFunction::RawToMass(double rawValue) { return CurrentLaw().Mass(rawValue); }

void CalibrationFunction::RawToMassVector(const std::vector<double>& rawValues,
                                          std::vector<double>& masses) {
  // The law is fetched once for the whole vector, so all its elements are converted with the same
  // constants.
  CurrentLaw().MassVector(rawValues, masses);
}

double CalibrationFunction::MassToRaw(double mass) { return CurrentLaw().FlightTime(mass); }

void CalibrationFunction::MassToRawVector(const std::vector<double>& masses,
                                          std::vector<double>& rawValues) {
  CurrentLaw().FlightTimeVector(masses, rawValues);
}

}  // namespace Tavix::CCO::Transformation
