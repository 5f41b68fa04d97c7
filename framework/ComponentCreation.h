// Creation of the module's component objects and of their type records.
#pragma once

#include <memory>
#include <string>

#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::CCO::Utilities::detail {

/// The values a component's type record is made from.
struct ComponentTypeValues {
  std::string fullName;
  std::string libraryName;
  std::string moduleName;
  std::string version;
  QMF_GUID guid;
};

/// A fresh type record of a component, with `create` and no creation function with arguments.
inline QMF::CQMFPtr<QMF::IType> CreateComponentType(const ComponentTypeValues& values,
                                                    QMF::Type::CreateFunction create) {
  return QMF::Type::Create(values.fullName, values.libraryName, values.moduleName, values.version,
                           values.guid, create, nullptr);
}

/// Switches auto-delete on for a newly built object and hands it out in a pointer holding its
/// only reference. A constructor that threw has already freed the memory (new-expression).
template <class T>
QMF::CQMFPtr<QMF::IObject> HandOutAutoDeleted(T* object) {
  object->EnableAutoDelete(true);
  return QMF::CQMFPtr<QMF::IObject>(object);
}

}  // namespace Tavix::CCO::Utilities::detail
