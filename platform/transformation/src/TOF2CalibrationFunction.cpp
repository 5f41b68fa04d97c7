// TOF2CalibrationFunction: the reference TOF2 calibration function.
#include "TOF2CalibrationFunction.h"

#include <utility>

#include "ComponentType.h"
#include "CreationArguments.h"
#include "Tavix/CCO/ClassIds.h"

namespace Tavix::CCO::Transformation {

// Supplies the TOF2 law, built from five constants, to the base class. The constants object is
// created with the function, handed out by GetCalibrationConstants and read again by each
// CurrentLaw call, so no law is stored that could go stale. The pointer passed in must not be
// null, since Clone and CurrentLaw dereference it.
TOF2CalibrationFunction::TOF2CalibrationFunction(QMF::CQMFPtr<TOF2Constants> constants)
    : m_constants(std::move(constants)) {}

QMF::CQMFPtr<QMF::IType> TOF2CalibrationFunction::GetStaticType() {
  return MakeComponentType("TOF2CalibrationFunction", TOF2CalibrationFunctionClassId(),
                           &TOF2CalibrationFunction::CreateObject);
}

QMF::CQMFPtr<QMF::IObject> TOF2CalibrationFunction::CreateObject(
    const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  const CreationArguments arguments(
      args, "TOF2 calibration function",
      "Tavix::CCO::Transformation::TOF2CalibrationFunction::CreateObject");
  // Must precede the reads below, which go up to index 4.
  arguments.RequireCount(5);
  const double c1 = arguments.Real64(0, "constant 1");
  const double c2 = arguments.Real64(1, "constant 2");
  const double c3 = arguments.Real64(2, "constant 3");
  const double c4 = arguments.Real64(3, "constant 4");
  const double c5 = arguments.Real64(4, "constant 5");
  return QMF::CQMFPtr<QMF::IObject>(new TOF2CalibrationFunction(
      QMF::CQMFPtr<TOF2Constants>(new TOF2Constants(c1, c2, c3, c4, c5))));
}

QMF::CQMFPtr<QMF::IObject> TOF2CalibrationFunction::Clone() const {
  // The constants are duplicated, not the pointer, so later changes to either function's constants
  // leave the other's law alone.
  return QMF::CQMFPtr<QMF::IObject>(
      new TOF2CalibrationFunction(QMF::CQMFPtr<TOF2Constants>(new TOF2Constants(*m_constants))));
}

QMF::CQMFPtr<QMF::IType> TOF2CalibrationFunction::GetType() const { return GetStaticType(); }

QMF::CQMFPtr<ICalibrationConstantsFunctional> TOF2CalibrationFunction::GetCalibrationConstants() {
  return m_constants;
}

TimeOfFlightLaw TOF2CalibrationFunction::CurrentLaw() const {
  // Each constant is loaded on its own, not as a group. If another thread is changing all five
  // from 1 to 2, the law built here may combine both, for example 1, 1, 2, 2, 2; callers that need
  // a consistent set must not convert while setting.
  return TimeOfFlightLaw::Tof2(m_constants->GetConstant1(), m_constants->GetConstant2(),
                               m_constants->GetConstant3(), m_constants->GetConstant4(),
                               m_constants->GetConstant5());
}

}  // namespace Tavix::CCO::Transformation
