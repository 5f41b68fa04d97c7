// Identifiers and the shared record maker of the framework's own classes.
#pragma once

#include <string>

#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::QMF::detail {

/// Library name and version of every type record the framework makes for its own classes.
inline constexpr const char* kFrameworkLibrary = "Tavix.QMF";
inline constexpr const char* kFrameworkVersion = "2.1.73.0";

// Identifiers of the framework's own classes. The exception class is a fixed, published
// identifier; the others were generated once for this framework.
QMF_GUID TypeRecordClassId();
QMF_GUID StringClassId();
QMF_GUID Int32ClassId();
QMF_GUID Real64ClassId();
QMF_GUID GuidClassId();

/// A record of one of the framework's own classes.
CQMFPtr<IType> MakeFrameworkType(const std::string& fullName, const QMF_GUID& guid,
                                 Type::CreateFunction create = nullptr,
                                 Type::CreateWithArgsFunction createWithArgs = nullptr);

/// The record of the framework exception class, creatable with boxed arguments.
CQMFPtr<IType> ExceptionClassType();

/// Throws the framework exception `id` with `argument`, naming this library as its source.
[[noreturn]] void ThrowFrameworkException(const char* sourceFile, int line, const char* function,
                                          const std::string& id, const std::string& argument);

}  // namespace Tavix::QMF::detail
