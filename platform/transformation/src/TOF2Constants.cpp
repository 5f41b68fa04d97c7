// TOF2Constants: the five constants of a TOF2 calibration function.
#include "TOF2Constants.h"

#include "ComponentType.h"
#include "CreationArguments.h"
#include "Tavix/CCO/ClassIds.h"

namespace Tavix::CCO::Transformation {

// Creates and copies the five-constant object behind a TOF2 calibration function. The type built
// by GetStaticType carries CreateObject as its factory, which turns an argument list into
// constructor values.
TOF2Constants::TOF2Constants(double c1, double c2, double c3, double c4, double c5)
    : CQMF(_Bool(true)), m_c1(c1), m_c2(c2), m_c3(c3), m_c4(c4), m_c5(c5) {}

QMF::CQMFPtr<QMF::IType> TOF2Constants::GetStaticType() {
  return MakeComponentType("TOF2Constants", TOF2ConstantsClassId(), &TOF2Constants::CreateObject);
}

QMF::CQMFPtr<QMF::IObject> TOF2Constants::CreateObject(
    const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  const CreationArguments arguments(args, "TOF2 constants object",
                                    "Tavix::CCO::Transformation::TOF2Constants::CreateObject");
  // Runs before the reads below, which use indices 0 to 4; index 0 holds c1.
  arguments.RequireCount(5);
  const double c1 = arguments.Real64(0, "constant 1");
  const double c2 = arguments.Real64(1, "constant 2");
  const double c3 = arguments.Real64(2, "constant 3");
  const double c4 = arguments.Real64(3, "constant 4");
  const double c5 = arguments.Real64(4, "constant 5");
  // Neither this function nor the constructor tests ranges: a c2 of 0 is refused only when a
  // TimeOfFlightLaw made from it converts a value.
  return QMF::CQMFPtr<QMF::IObject>(new TOF2Constants(c1, c2, c3, c4, c5));
}

QMF::CQMFPtr<QMF::IObject> TOF2Constants::Clone() const {
  // The defaulted copy constructor copies member by member, with no lock spanning all five.
  return QMF::CQMFPtr<QMF::IObject>(new TOF2Constants(*this));
}

QMF::CQMFPtr<QMF::IType> TOF2Constants::GetType() const { return GetStaticType(); }

}  // namespace Tavix::CCO::Transformation
