// Fake transformators, decorators, checkers and HPC transformators for chain tests.
#include "support/FakeChain.h"

namespace Tavix::Testing {

void ThrowFakeFailure(const std::string& what) {
  throw QMF::Exception::Create("QMF", __FILE__, __LINE__, "Tavix::Testing::Fake",
                               "Tavix.QMF.Exception.InvalidOperation", what);
}

// The copy takes the conversion, the constants pointer, the throw switch and the call counts as
// they stand, so a clone's counters continue from the original's values instead of zero.
QMF::CQMFPtr<QMF::IObject> FakeTransformator::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new FakeTransformator(*this));
}

void FakeTransformator::RawToMassVector(const std::vector<double>& rawValues,
                                        std::vector<double>& masses) {
  ++rawToMassVectorCalls;
  // Throwing before the clear leaves the caller's masses as they were.
  if (throwOnConversion) ThrowFakeFailure("RawToMassVector");
  masses.clear();
  for (const double raw : rawValues) {
    // A negative limit, the default, disables the cut. With a limit of 2 and three raw values, the
    // loop stops at the third and returns two masses; a limit of 0 returns none.
    if (vectorResultLimit >= 0 && masses.size() >= static_cast<std::size_t>(vectorResultLimit)) {
      break;
    }
    masses.push_back(conversion(raw));
  }
}

double FakeTransformator::RawToMass(double rawValue) {
  ++rawToMassCalls;
  if (throwOnConversion) ThrowFakeFailure("RawToMass");
  return conversion(rawValue);
}

// The clone copies the counted pointer, so it wraps the same inner transformator as the original
// and not a clone of it.
QMF::CQMFPtr<QMF::IObject> FakeDecorator::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new FakeDecorator(*this));
}

QMF::CQMFPtr<CCO::ICalibrationConstantsFunctional> FakeDecorator::GetCalibrationConstants() {
  // An empty decorator reports null constants here, whereas its conversion methods throw.
  return decorated ? decorated->GetCalibrationConstants() : nullptr;
}
void FakeDecorator::RawToMassVector(const std::vector<double>& rawValues,
                                    std::vector<double>& masses) {
  if (!decorated) ThrowFakeFailure("no decorated transformator");
  decorated->RawToMassVector(rawValues, masses);
}
double FakeDecorator::RawToMass(double rawValue) {
  if (!decorated) ThrowFakeFailure("no decorated transformator");
  return decorated->RawToMass(rawValue);
}
double FakeDecorator::MassToRaw(double mass) {
  if (!decorated) ThrowFakeFailure("no decorated transformator");
  return decorated->MassToRaw(mass);
}
void FakeDecorator::MassToRawVector(const std::vector<double>& masses,
                                    std::vector<double>& rawValues) {
  if (!decorated) ThrowFakeFailure("no decorated transformator");
  decorated->MassToRawVector(masses, rawValues);
}

QMF::CQMFPtr<CCO::ICalibrationTransformator> FakeDecorator::GetDecoratedTransformator() {
  ++getDecoratedCalls;
  if (throwOnGetDecorated) ThrowFakeFailure("GetDecoratedTransformator");
  return decorated;
}

void FakeDecorator::SetDecoratedTransformator(
    const QMF::CQMFPtr<CCO::ICalibrationTransformator>& transformator) {
  ++setDecoratedCalls;
  if (throwOnSetDecorated) ThrowFakeFailure("SetDecoratedTransformator");
  // Null is accepted and empties the decorator, after which conversions throw.
  decorated = transformator;
}

QMF::CQMFPtr<QMF::IObject> FakeRawBoundsChecker::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new FakeRawBoundsChecker(*this));
}
void FakeRawBoundsChecker::SetLowerRawBound(const double& bound) {
  // The lower and upper setters share this counter, so setting both bounds once adds 2.
  ++bounds.setCalls;
  bounds.lower = bound;
}
double FakeRawBoundsChecker::GetUpperRawBound() {
  if (bounds.throwOnGetUpper) ThrowFakeFailure("GetUpperRawBound");
  return bounds.upper;
}
void FakeRawBoundsChecker::SetUpperRawBound(const double& bound) {
  ++bounds.setCalls;
  // If the lower bound was set just before, a throw here leaves the new lower beside the old
  // upper, with both calls counted.
  if (bounds.throwOnSetUpper) ThrowFakeFailure("SetUpperRawBound");
  bounds.upper = bound;
}

QMF::CQMFPtr<QMF::IObject> FakeIndexBoundsChecker::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new FakeIndexBoundsChecker(*this));
}
void FakeIndexBoundsChecker::SetLowerIndexBound(const double& bound) {
  ++bounds.setCalls;
  bounds.lower = bound;
}
double FakeIndexBoundsChecker::GetUpperIndexBound() {
  if (bounds.throwOnGetUpper) ThrowFakeFailure("GetUpperIndexBound");
  return bounds.upper;
}
void FakeIndexBoundsChecker::SetUpperIndexBound(const double& bound) {
  ++bounds.setCalls;
  if (bounds.throwOnSetUpper) ThrowFakeFailure("SetUpperIndexBound");
  bounds.upper = bound;
}

QMF::CQMFPtr<QMF::IObject> FakeHPC::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new FakeHPC(*this));
}

}  // namespace Tavix::Testing
