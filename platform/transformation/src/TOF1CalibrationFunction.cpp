// TOF1CalibrationFunction: the reference TOF1 calibration function.
#include "TOF1CalibrationFunction.h"

#include <utility>

#include "ComponentType.h"
#include "CreationArguments.h"
#include "Tavix/CCO/ClassIds.h"

namespace Tavix::CCO::Transformation {

// Supplies the TOF1 law for the conversions of the base class from three constants kept in a
// separate shared object. CurrentLaw reads that object anew on each call, which is how a value set
// through GetCalibrationConstants takes effect without any notification. The constructor's pointer
// must not be null, because Clone and CurrentLaw dereference it.
TOF1CalibrationFunction::TOF1CalibrationFunction(QMF::CQMFPtr<TOF1Constants> constants)
    : m_constants(std::move(constants)) {}

QMF::CQMFPtr<QMF::IType> TOF1CalibrationFunction::GetStaticType() {
  return MakeComponentType("TOF1CalibrationFunction", TOF1CalibrationFunctionClassId(),
                           &TOF1CalibrationFunction::CreateObject);
}

QMF::CQMFPtr<QMF::IObject> TOF1CalibrationFunction::CreateObject(
    const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  const CreationArguments arguments(
      args, "TOF1 calibration function",
      "Tavix::CCO::Transformation::TOF1CalibrationFunction::CreateObject");
  arguments.RequireCount(3);
  // Separate statements fix the order of the reads; written as constructor arguments, they could
  // be evaluated in any order.
  const double c1 = arguments.Real64(0, "constant 1");
  const double c2 = arguments.Real64(1, "constant 2");
  const double c3 = arguments.Real64(2, "constant 3");
  return QMF::CQMFPtr<QMF::IObject>(
      new TOF1CalibrationFunction(QMF::CQMFPtr<TOF1Constants>(new TOF1Constants(c1, c2, c3))));
}

QMF::CQMFPtr<QMF::IObject> TOF1CalibrationFunction::Clone() const {
  // Copying the pointer alone would tie both functions to one constants object, so that a setter
  // call meant for one would change the other.
  return QMF::CQMFPtr<QMF::IObject>(
      new TOF1CalibrationFunction(QMF::CQMFPtr<TOF1Constants>(new TOF1Constants(*m_constants))));
}

QMF::CQMFPtr<QMF::IType> TOF1CalibrationFunction::GetType() const { return GetStaticType(); }

QMF::CQMFPtr<ICalibrationConstantsFunctional> TOF1CalibrationFunction::GetCalibrationConstants() {
  return m_constants;
}

TimeOfFlightLaw TOF1CalibrationFunction::CurrentLaw() const {
  // All three parameters are doubles, so a swapped pair would still compile; keep them in the
  // order c1, c2, c3.
  return TimeOfFlightLaw::Tof1(m_constants->GetConstant1(), m_constants->GetConstant2(),
                               m_constants->GetConstant3());
}

}  // namespace Tavix::CCO::Transformation
