// Type records and object life of the module's two components.
#include "calibration/CalibrationTOFUtilities.h"
#include "calibration/CalibrationUtilities.h"
#include "framework/ComponentCreation.h"

namespace Tavix::CCO::Utilities {

using detail::ComponentTypeValues;

// The record values are function-local constants: built once, on first use (thread-safe
// initialisation), and destroyed when the module is unloaded. A fresh record is made per call.

QMF::CQMFPtr<QMF::IType> CalibrationTOFUtilities::GetStaticType() {
  // The initialiser follows the field order of ComponentTypeValues. Its first four fields are all
  // strings, so swapping two would still compile. ClassFactory::FindType compares the first, the
  // full name, with the requested type name.
  static const ComponentTypeValues values{
      "Tavix.CCO.Utilities.CalibrationTOFUtilities", "Tavix.CCO.Utilities", "MTavix.CCO",
      "2.1.73.0",
      QMF_GUID(0x835056C9, 0x3EA3, 0x4763, 0x86, 0x67, 0xE6, 0x38, 0x88, 0xC2, 0xD4, 0x98)};
  return detail::CreateComponentType(values, &CalibrationTOFUtilities::CreateObject);
}

QMF::CQMFPtr<QMF::IType> CalibrationUtilities::GetStaticType() {
  // ClassFactory's constructor stores the record under this GUID, so the two components need
  // different ones.
  static const ComponentTypeValues values{
      "Tavix.CCO.Utilities.CalibrationUtilities", "Tavix.CCO.Utilities", "MTavix.CCO", "2.1.73.0",
      QMF_GUID(0xF8685400, 0x4C27, 0x424A, 0x9D, 0x4E, 0x9F, 0x02, 0xD2, 0xEE, 0x53, 0xCA)};
  return detail::CreateComponentType(values, &CalibrationUtilities::CreateObject);
}

CalibrationTOFUtilities::CalibrationTOFUtilities() : CQMF(_Bool(true)) {}
// IObject is a virtual base, so the most derived class initialises it; without its entry here the
// copy would get a default-built IObject rather than one copied from `other`.
CalibrationTOFUtilities::CalibrationTOFUtilities(const CalibrationTOFUtilities& other)
    : QMF::IObject(other), ICalibrationTOFUtilities(other), CQMF(other) {}
CalibrationTOFUtilities::~CalibrationTOFUtilities() = default;

QMF::CQMFPtr<QMF::IObject> CalibrationTOFUtilities::CreateObject() {
  return detail::HandOutAutoDeleted(new CalibrationTOFUtilities());
}
// Auto-delete is switched on for the copy whatever the source's setting, and the copy's lifetime
// does not depend on the source's.
QMF::CQMFPtr<QMF::IObject> CalibrationTOFUtilities::Clone() const {
  return detail::HandOutAutoDeleted(new CalibrationTOFUtilities(*this));
}
QMF::CQMFPtr<QMF::IType> CalibrationTOFUtilities::GetType() const { return GetStaticType(); }

CalibrationUtilities::CalibrationUtilities() : CQMF(_Bool(true)) {}
CalibrationUtilities::CalibrationUtilities(const CalibrationUtilities& other)
    : QMF::IObject(other), ICalibrationUtilities(other), CQMF(other) {}
CalibrationUtilities::~CalibrationUtilities() = default;

QMF::CQMFPtr<QMF::IObject> CalibrationUtilities::CreateObject() {
  return detail::HandOutAutoDeleted(new CalibrationUtilities());
}
QMF::CQMFPtr<QMF::IObject> CalibrationUtilities::Clone() const {
  return detail::HandOutAutoDeleted(new CalibrationUtilities(*this));
}
// Two calls give two distinct records, so compare types by GUID and not by pointer.
QMF::CQMFPtr<QMF::IType> CalibrationUtilities::GetType() const { return GetStaticType(); }

}  // namespace Tavix::CCO::Utilities
