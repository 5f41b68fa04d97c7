// Type records of the map's companion objects: its enumerators and its key and value views.
#pragma once

#include <string>

#include "Tavix/QMF/IType.h"
#include "framework/Templates/MapTexts.h"

namespace Tavix::QMF::Collections::detail {

/// The library every companion record names; the records carry no module name and no version.
inline constexpr const char* kCompanionLibrary = "Tavix.QMF";

/// A fresh record named "<prefix><K>, <V>>" from the readable run-time names of K and V,
/// creatable with `create` and not with arguments.
template <class K, class V>
CQMFPtr<IType> MakeCompanionType(const char* prefix, const QMF_GUID& guid,
                                 Type::CreateFunction create) {
  const std::string fullName = prefix + ReadableTypeName<K>() + ", " + ReadableTypeName<V>() + ">";
  return Type::Create(fullName, kCompanionLibrary, std::string(), guid, create, nullptr);
}

}  // namespace Tavix::QMF::Collections::detail
