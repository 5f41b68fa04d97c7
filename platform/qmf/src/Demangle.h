// Readable C++ type names for diagnostics.
#pragma once

#include <string>
#include <typeinfo>

namespace Tavix::QMF::detail {

/// The demangled name of a run-time type, or its raw name when it cannot be demangled.
std::string Demangle(const std::type_info& type);

}  // namespace Tavix::QMF::detail
