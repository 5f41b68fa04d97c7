// Identifiers, names and helpers shared by the class-factory tests.
#pragma once

#include <string>

#include "Tavix/QMF/QMF.h"

namespace Tavix::Testing {

// The component types the factory registers, from their type records.
inline constexpr char kUtilitiesName[] = "Tavix.CCO.Utilities.CalibrationUtilities";
inline constexpr char kUtilitiesId[] = "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}";
inline constexpr char kTOFUtilitiesName[] = "Tavix.CCO.Utilities.CalibrationTOFUtilities";
inline constexpr char kTOFUtilitiesId[] = "{835056C9-3EA3-4763-8667-E63888C2D498}";
/// An identifier no factory registers.
inline constexpr char kAbsentId[] = "{0BADF00D-0000-4000-8000-000000000001}";
/// The one version every lookup and creation accepts.
inline constexpr char kVersion[] = "2.1.73.0";

/// The identifier of a registry-form text; an unreadable text fails the test.
QMF_GUID Guid(const char* text);

/// What a lookup or creation gave: a type record's full name, a created object's type name (or,
/// for a boxed string, "string:<value>"), or "null".
std::string Describe(const QMF::CQMFPtr<QMF::IType>& type);
std::string Describe(const QMF::CQMFPtr<QMF::IObject>& object);

}  // namespace Tavix::Testing
