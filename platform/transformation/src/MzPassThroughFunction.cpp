// MzPassThroughFunction: the reference m/z pass-through calibration function.
#include "MzPassThroughFunction.h"

#include <cmath>
#include <string>

#include "ComponentType.h"
#include "CreationArguments.h"
#include "Failure.h"
#include "Tavix/CCO/ClassIds.h"
#include "VectorConversion.h"

namespace Tavix::CCO::Transformation {
namespace {

// Implements a calibration in which raw value and mass are the same number, so a conversion comes
// down to one range test. The scalar conversions call Checked directly, while the vector ones pass
// it to ConvertEach as the per-value callback. The class adds no fields, so creating and cloning
// both just construct a new object.
constexpr const char* kClassName = "Tavix::CCO::Transformation::MzPassThroughFunction";

/// `value` itself when it is an m/z (finite and positive); else the failure naming it.
double Checked(double value, const char* operation, const char* role) {
  // NaN and both infinities fail isfinite, and 0.0 and -0.0 fail the comparison; 500.25 comes back
  // bit for bit.
  if (std::isfinite(value) && value > 0.0) return value;
  // ThrowFailure is [[noreturn]], so no return has to follow it. A raw value of -1 gives a text
  // starting "raw value -1 is no m/z".
  ThrowFailure(__FILE__, __LINE__, std::string(kClassName) + "::" + operation, kInvalidArgumentId,
               std::string(role) + " " + FormatReal(value) +
                   " is no m/z: the m/z pass-through function maps finite positive values only");
}

}  // namespace

MzPassThroughFunction::MzPassThroughFunction() : CQMF(_Bool(true)) {}

QMF::CQMFPtr<QMF::IType> MzPassThroughFunction::GetStaticType() {
  return MakeComponentType("MzPassThroughFunction", MzPassThroughFunctionClassId(),
                           &MzPassThroughFunction::CreateObject);
}

QMF::CQMFPtr<QMF::IObject> MzPassThroughFunction::CreateObject(
    const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  const CreationArguments arguments(args, "m/z pass-through calibration function",
                                    std::string(kClassName) + "::CreateObject");
  arguments.RequireCount(0);
  return QMF::CQMFPtr<QMF::IObject>(new MzPassThroughFunction());
}

QMF::CQMFPtr<QMF::IObject> MzPassThroughFunction::Clone() const {
  // Nothing is copied from this object; a field added to the class would have to be carried over
  // here.
  return QMF::CQMFPtr<QMF::IObject>(new MzPassThroughFunction());
}

QMF::CQMFPtr<QMF::IType> MzPassThroughFunction::GetType() const { return GetStaticType(); }

QMF::CQMFPtr<ICalibrationConstantsFunctional> MzPassThroughFunction::GetCalibrationConstants() {
  // Callers must test the pointer before reading constants through it.
  return QMF::CQMFPtr<ICalibrationConstantsFunctional>();
}

double MzPassThroughFunction::RawToMass(double rawValue) {
  return Checked(rawValue, "RawToMass", "raw value");
}

void MzPassThroughFunction::RawToMassVector(const std::vector<double>& rawValues,
                                            std::vector<double>& masses) {
  ConvertEach(rawValues, masses,
              [](double value) { return Checked(value, "RawToMassVector", "raw value"); });
}

double MzPassThroughFunction::MassToRaw(double mass) { return Checked(mass, "MassToRaw", "mass"); }

void MzPassThroughFunction::MassToRawVector(const std::vector<double>& masses,
                                            std::vector<double>& rawValues) {
  // The role is "mass" here, so a refused value is named as the input it was.
  ConvertEach(masses, rawValues,
              [](double value) { return Checked(value, "MassToRawVector", "mass"); });
}

}  // namespace Tavix::CCO::Transformation
