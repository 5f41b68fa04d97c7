// TOF1Constants: the three constants of a TOF1 calibration function.
#include "TOF1Constants.h"

#include "ComponentType.h"
#include "CreationArguments.h"
#include "Tavix/CCO/ClassIds.h"

namespace Tavix::CCO::Transformation {

// Keeps three constants as separate atomic values and makes them available as a component of their
// own. The constructor stores the values as given, NaN and infinity included.
TOF1Constants::TOF1Constants(double c1, double c2, double c3)
    : CQMF(_Bool(true)), m_c1(c1), m_c2(c2), m_c3(c3) {}

QMF::CQMFPtr<QMF::IType> TOF1Constants::GetStaticType() {
  return MakeComponentType("TOF1Constants", TOF1ConstantsClassId(), &TOF1Constants::CreateObject);
}

QMF::CQMFPtr<QMF::IObject> TOF1Constants::CreateObject(
    const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  const CreationArguments arguments(args, "TOF1 constants object",
                                    "Tavix::CCO::Transformation::TOF1Constants::CreateObject");
  arguments.RequireCount(3);
  const double c1 = arguments.Real64(0, "constant 1");
  const double c2 = arguments.Real64(1, "constant 2");
  const double c3 = arguments.Real64(2, "constant 3");
  return QMF::CQMFPtr<QMF::IObject>(new TOF1Constants(c1, c2, c3));
}

QMF::CQMFPtr<QMF::IObject> TOF1Constants::Clone() const {
  // std::atomic cannot be copied, so the defaulted copy constructor relies on the one of
  // SharedReal, which loads each value. A class derived from this one needs its own Clone, or its
  // clones would be plain TOF1Constants objects.
  return QMF::CQMFPtr<QMF::IObject>(new TOF1Constants(*this));
}

QMF::CQMFPtr<QMF::IType> TOF1Constants::GetType() const { return GetStaticType(); }

}  // namespace Tavix::CCO::Transformation
