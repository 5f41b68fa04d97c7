// Chains of the reference calibration components, created through the framework.
#include "hardening/ReferenceChain.h"

namespace Tavix::Testing {

namespace {

using QMF::CQMFPtr;
using QMF::IObject;
using TransformatorPtr = CQMFPtr<CCO::ICalibrationTransformator>;

// Creates one component through the framework and holds it as a transformator. Every level of the
// chain goes through here, so all of them request the same component version; the arguments are
// passed in the order given.
TransformatorPtr Create(const QMF_GUID& classId, const std::vector<CQMFPtr<IObject>>& args) {
  return TransformatorPtr(QMF::CreateQMFObjectWithArgs(classId, CCO::kComponentVersion, args));
}

CQMFPtr<IObject> Boxed(double value) { return CQMFPtr<IObject>(QMF::Real64::Create(value)); }

}  // namespace

// Builds from the inside out, because each wrapper takes the level below it as its first creation
// argument; a level must therefore exist before the next Create call.
ReferenceChain MakeReferenceChain() {
  ReferenceChain chain;
  const double* c = kReferenceConstants;
  chain.function = Create(CCO::TOF2CalibrationFunctionClassId(),
                          {Boxed(c[0]), Boxed(c[1]), Boxed(c[2]), Boxed(c[3]), Boxed(c[4])});
  chain.hpc = Create(CCO::HPCTransformatorClassId(),
                     {CQMFPtr<IObject>(chain.function), Boxed(kHPCCoefficients[0]),
                      Boxed(kHPCCoefficients[1]), Boxed(kHPCCoefficients[2])});
  chain.indexChecker =
      Create(CCO::IndexBoundsCheckerClassId(),
             {CQMFPtr<IObject>(chain.hpc), Boxed(kWideLowerBound), Boxed(kWideUpperBound)});
  chain.rawChecker = Create(
      CCO::RawBoundsCheckerClassId(),
      {CQMFPtr<IObject>(chain.indexChecker), Boxed(kWideLowerBound), Boxed(kWideUpperBound)});
  chain.outermost = Create(CCO::PlainDecoratorClassId(), {CQMFPtr<IObject>(chain.rawChecker)});
  return chain;
}

// The results follow the order of kReferenceMasses, so callers can pair both vectors by index.
std::vector<double> FlightTimes(const TransformatorPtr& transformator) {
  std::vector<double> raw;
  transformator->MassToRawVector(kReferenceMasses, raw);
  return raw;
}

}  // namespace Tavix::Testing
