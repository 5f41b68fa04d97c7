// Type records of the reference components.
#pragma once

#include <string>

#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::CCO::Transformation {

/// Library name of every record of this module, as qualified type names give it.
inline constexpr const char* kLibraryName = "Tavix.CCO.Transformation";

/// A fresh record "Tavix.CCO.Transformation.<className>" of version kComponentVersion, created only
/// with arguments (every component needs its constants or the transformator it wraps).
QMF::CQMFPtr<QMF::IType> MakeComponentType(const std::string& className, const QMF_GUID& classId,
                                           QMF::Type::CreateWithArgsFunction createWithArgs);

}  // namespace Tavix::CCO::Transformation
