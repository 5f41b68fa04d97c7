// BoundsChecker: the check of raw values against a lower and an upper bound.
#include "BoundsChecker.h"

#include <string>
#include <utility>

#include "Failure.h"

namespace Tavix::CCO::Transformation {

// Only the address of `naming` is kept, and copies of a checker share it, so the object passed
// here must outlive them all.
BoundsChecker::BoundsChecker(QMF::CQMFPtr<ICalibrationTransformator> decorated, double lower,
                             double upper, const Naming& naming)
    : TransformatorDecorator(std::move(decorated), naming.className),
      m_lower(lower),
      m_upper(upper),
      m_naming(&naming) {}

// Both bounds are inclusive: with bounds 2 and 5, a value of 5 returns quietly and 5.1 throws.
// `operation` only names the calling method in the exception.
void BoundsChecker::Check(double rawValue, const char* operation) const {
  // Written so that NaN, for which every comparison is false, is refused too.
  if (rawValue >= m_lower && rawValue <= m_upper) return;
  ThrowFailure(__FILE__, __LINE__, FunctionName(operation), kInvalidArgumentId,
               std::string(m_naming->valueName) + " " + FormatReal(rawValue) + " is outside the " +
                   m_naming->boundsName + " [" + FormatPositionalReal(m_lower) + ", " +
                   FormatPositionalReal(m_upper) + "]");
}

double BoundsChecker::RawToMass(double rawValue) {
  // Fetched before the check, so a failure in RequireDecorated is reported ahead of a value
  // outside the bounds.
  const QMF::CQMFPtr<ICalibrationTransformator> decorated = RequireDecorated("RawToMass");
  Check(rawValue, "RawToMass");
  return decorated->RawToMass(rawValue);
}

void BoundsChecker::RawToMassVector(const std::vector<double>& rawValues,
                                    std::vector<double>& masses) {
  const QMF::CQMFPtr<ICalibrationTransformator> decorated = RequireDecorated("RawToMassVector");
  for (const double rawValue : rawValues) Check(rawValue, "RawToMassVector");
  // Converting into a local leaves `masses` untouched if the wrapped transformator throws, and
  // lets a caller pass one vector as both input and output.
  std::vector<double> result;
  decorated->RawToMassVector(rawValues, result);
  masses.swap(result);
}

double BoundsChecker::MassToRaw(double mass) {
  const QMF::CQMFPtr<ICalibrationTransformator> decorated = RequireDecorated("MassToRaw");
  const double rawValue = decorated->MassToRaw(mass);
  // The mass itself has no bounds here; only the raw value it converts to can be refused.
  Check(rawValue, "MassToRaw");
  return rawValue;
}

void BoundsChecker::MassToRawVector(const std::vector<double>& masses,
                                    std::vector<double>& rawValues) {
  const QMF::CQMFPtr<ICalibrationTransformator> decorated = RequireDecorated("MassToRawVector");
  std::vector<double> result;
  decorated->MassToRawVector(masses, result);
  // The first value outside throws before the swap, so `rawValues` keeps its old contents rather
  // than a partial result.
  for (const double rawValue : result) Check(rawValue, "MassToRawVector");
  rawValues.swap(result);
}

}  // namespace Tavix::CCO::Transformation
