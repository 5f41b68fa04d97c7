// CalibrationTOFUtilities: reading and replacing the main constants of TOF1 and TOF2 calibration
// functions, and the scaled reciprocal.
#include <cassert>
#include <cstdint>

#include "Tavix/CCO/ICalibrationConstantsFunctional.h"
#include "Tavix/QMF/BoxedValues.h"
#include "Tavix/QMF/Constants.h"
#include "Tavix/QMF/IException.h"
#include "Tavix/QMF/ObjectCreation.h"
#include "calibration/CalibrationTOFUtilities.h"

namespace Tavix::CCO::Utilities {

namespace {

// 10^12, exactly representable as a double (2^12 · 244140625, and 244140625 < 2^53).
constexpr double kScale = 1e12;

// The lines and functions that the ObjectInvalid1 exception of each constants operation
// carries: fixed values that hosts match on, independent of where the throw sits in this file.
constexpr std::int32_t kGetTOF1Line = 44;
constexpr std::int32_t kGetTOF2Line = 61;
constexpr std::int32_t kSetTOF1Line = 80;
constexpr std::int32_t kSetTOF2Line = 97;
constexpr const char* kGetFunction =
    "Tavix::CCO::Utilities::CalibrationTOFUtilities::GetMainCalibConstants";
constexpr const char* kSetFunction =
    "Tavix::CCO::Utilities::CalibrationTOFUtilities::SetMainCalibConstants";
constexpr const char* kObjectInvalidKey = "Tavix.QMF.Exception.ObjectInvalid1";
constexpr const char* kInvalidObjectName = "calibration transformer";
// The framework exception class takes component, source file, line, function, message and
// argument.
constexpr std::int32_t kExceptionArgumentCount = 6;

double ScaledReciprocal(double value) { return kScale / value; }

/// Throws the ObjectInvalid1 exception of the operation at `line`, made by the framework's
/// exception class from boxed arguments.
[[noreturn]] void ThrowObjectInvalid(std::int32_t line, const char* function) {
  const QMF::CQMFPtr<QMF::IException> exception(QMF::CreateQMFObjectWithArgs(
      QMF::GetExceptionClassId(), kExceptionArgumentCount, QMF::String::Create("QMF"),
      QMF::String::Create(__FILE__), QMF::Int32::Create(line), QMF::String::Create(function),
      QMF::String::Create(QMF::GetQMFConstant(kObjectInvalidKey)),
      QMF::String::Create(kInvalidObjectName)));
  assert(exception && "the framework exception class must implement IException");
  throw exception;
}

/// The transformator's constants object seen through Constants (a new reference, released by
/// the caller's scope on every way out); throws the operation's ObjectInvalid1 exception when
/// the transformator is null or its constants object is null or of another kind.
template <class Constants>
QMF::CQMFDynPtr<Constants> RequireConstants(
    const ICalibrationTOFUtilities::TransformatorPtr& transformator, std::int32_t line,
    const char* function) {
  if (!transformator) ThrowObjectInvalid(line, function);
  // The cross-cast takes its own reference; the temporary result of GetCalibrationConstants is
  // released at the end of this statement.
  QMF::CQMFDynPtr<Constants> constants(transformator->GetCalibrationConstants());
  if (!constants) ThrowObjectInvalid(line, function);
  return constants;
}

}  // namespace

double CalibrationTOFUtilities::ScaledReciprocalA(double value) { return ScaledReciprocal(value); }

double CalibrationTOFUtilities::ScaledReciprocalB(double value) { return ScaledReciprocal(value); }

// The constants operations read or write one constant per call, in ascending order, storing
// each output as soon as its getter returns: a getter or setter that throws leaves the earlier
// ones done (no rollback). The constants object's reference is released before the
// transformator's, on every way out.

void CalibrationTOFUtilities::GetMainCalibConstants(TransformatorPtr transformator,
                                                    double& constant1, double& constant2,
                                                    double& constant3, double& constant4,
                                                    double& constant5) {
  const QMF::CQMFDynPtr<ICalibrationConstantsFunctionalTOF2> constants =
      RequireConstants<ICalibrationConstantsFunctionalTOF2>(transformator, kGetTOF2Line,
                                                            kGetFunction);
  constant1 = constants->GetConstant1();
  constant2 = constants->GetConstant2();
  constant3 = constants->GetConstant3();
  constant4 = constants->GetConstant4();
  constant5 = constants->GetConstant5();
}

void CalibrationTOFUtilities::GetMainCalibConstants(TransformatorPtr transformator,
                                                    double& constant1, double& constant2,
                                                    double& constant3) {
  const QMF::CQMFDynPtr<ICalibrationConstantsFunctionalTOF1> constants =
      RequireConstants<ICalibrationConstantsFunctionalTOF1>(transformator, kGetTOF1Line,
                                                            kGetFunction);
  constant1 = constants->GetConstant1();
  constant2 = constants->GetConstant2();
  constant3 = constants->GetConstant3();
}

void CalibrationTOFUtilities::SetMainCalibConstants(TransformatorPtr transformator,
                                                    double constant1, double constant2,
                                                    double constant3, double constant4,
                                                    double constant5) {
  const QMF::CQMFDynPtr<ICalibrationConstantsFunctionalTOF2> constants =
      RequireConstants<ICalibrationConstantsFunctionalTOF2>(transformator, kSetTOF2Line,
                                                            kSetFunction);
  constants->SetConstant1(constant1);
  constants->SetConstant2(constant2);
  constants->SetConstant3(constant3);
  constants->SetConstant4(constant4);
  constants->SetConstant5(constant5);
}

void CalibrationTOFUtilities::SetMainCalibConstants(TransformatorPtr transformator,
                                                    double constant1, double constant2,
                                                    double constant3) {
  const QMF::CQMFDynPtr<ICalibrationConstantsFunctionalTOF1> constants =
      RequireConstants<ICalibrationConstantsFunctionalTOF1>(transformator, kSetTOF1Line,
                                                            kSetFunction);
  constants->SetConstant1(constant1);
  constants->SetConstant2(constant2);
  constants->SetConstant3(constant3);
}

}  // namespace Tavix::CCO::Utilities
