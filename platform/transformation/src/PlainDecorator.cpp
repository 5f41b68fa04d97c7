// PlainDecorator: the reference plain decorator.
#include "PlainDecorator.h"

#include <utility>

#include "ComponentType.h"
#include "CreationArguments.h"
#include "Tavix/CCO/ClassIds.h"

namespace Tavix::CCO::Transformation {

// Forwards the four conversions to the wrapped transformator and changes neither their arguments
// nor their results. Each call first asks RequireDecorated for the wrapped transformator, giving
// the operation's name, and then runs the same operation on what that returns. This class keeps no
// pointer of its own between calls.
PlainDecorator::PlainDecorator(QMF::CQMFPtr<ICalibrationTransformator> decorated)
    : TransformatorDecorator(std::move(decorated), "Tavix::CCO::Transformation::PlainDecorator") {}

QMF::CQMFPtr<QMF::IType> PlainDecorator::GetStaticType() {
  return MakeComponentType("PlainDecorator", PlainDecoratorClassId(),
                           &PlainDecorator::CreateObject);
}

QMF::CQMFPtr<QMF::IObject> PlainDecorator::CreateObject(
    const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  const CreationArguments arguments(args, "plain decorator",
                                    "Tavix::CCO::Transformation::PlainDecorator::CreateObject");
  // The count is checked first because the next statement reads index 0, which an empty list does
  // not have.
  arguments.RequireCount(1);
  return QMF::CQMFPtr<QMF::IObject>(
      new PlainDecorator(arguments.Transformator(0, "transformator", false)));
}

QMF::CQMFPtr<QMF::IObject> PlainDecorator::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new PlainDecorator(*this));
}

QMF::CQMFPtr<QMF::IType> PlainDecorator::GetType() const { return GetStaticType(); }

double PlainDecorator::RawToMass(double rawValue) {
  return RequireDecorated("RawToMass")->RawToMass(rawValue);
}

// The caller's output vector goes straight to the wrapped transformator, which alone decides what
// it holds after a failure. HPCTransformator::MassToRawVector differs: it lets a local vector be
// filled and swaps it in at the end.
void PlainDecorator::RawToMassVector(const std::vector<double>& rawValues,
                                     std::vector<double>& masses) {
  RequireDecorated("RawToMassVector")->RawToMassVector(rawValues, masses);
}

double PlainDecorator::MassToRaw(double mass) {
  return RequireDecorated("MassToRaw")->MassToRaw(mass);
}

void PlainDecorator::MassToRawVector(const std::vector<double>& masses,
                                     std::vector<double>& rawValues) {
  RequireDecorated("MassToRawVector")->MassToRawVector(masses, rawValues);
}

}  // namespace Tavix::CCO::Transformation
