// IType, the framework's type record, and Type::Create, which makes one.
//
//   CQMFPtr<IType> type = Type::Create("Tavix.Sample.Widget", "Tavix.Sample", "MTavix.Sample",
//                                      "1.0.0.0", kWidgetId, &Widget::CreateObject, nullptr);
//   CQMFPtr<IObject> widget = type->CreateObject();
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Tavix/QMF/Bool.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::QMF {

/// Describes one class: its names, identifiers, version and how to create its objects.
/// Records are immutable; every accessor may run concurrently.
class TAVIX_QMF_API IType : public virtual IObject {
 public:
  /// The last dotted part of the full name ("CalibrationUtilities").
  virtual std::string GetName() const = 0;
  /// The full name without its last part ("Tavix.CCO.Utilities").
  virtual std::string GetNamespace() const = 0;
  /// The dotted full type name ("Tavix.CCO.Utilities.CalibrationUtilities").
  virtual std::string GetFullName() const = 0;
  virtual QMF_GUID GetGuid() const = 0;
  /// An identifier derived from the full name alone: equal names give equal identifiers.
  virtual QMF_GUID GetSecondaryGuid() const = 0;
  virtual std::string GetLibraryName() const = 0;
  virtual std::string GetModuleName() const = 0;
  /// The version string; empty for records made without one.
  virtual std::string GetVersion() const = 0;
  /// "FullName, Library, Version=x" (parts that are empty are left out).
  virtual std::string GetQualifiedName() const = 0;
  virtual _Bool IsCreatable() const = 0;
  virtual _Bool IsCreatableWithArgs() const = 0;
  /// A new object built from `args`; throws "Tavix.QMF.Exception.NotCreatable" when the record
  /// has no creation function with arguments. Exceptions of the creation function pass through.
  virtual CQMFPtr<IObject> CreateObject(const std::vector<CQMFPtr<IObject>>& args) const = 0;
  /// A new object; throws "Tavix.QMF.Exception.NotCreatable" when the record has no creation
  /// function.
  virtual CQMFPtr<IObject> CreateObject() const = 0;
  ~IType() override;
};

namespace Type {

using CreateFunction = CQMFPtr<IObject> (*)();
using CreateWithArgsFunction = CQMFPtr<IObject> (*)(const std::vector<CQMFPtr<IObject>>&);

/// A new type record with a version. Either creation function may be null.
TAVIX_QMF_API CQMFPtr<IType> Create(const std::string& fullName, const std::string& libraryName,
                                    const std::string& moduleName, const std::string& version,
                                    const QMF_GUID& guid, CreateFunction create,
                                    CreateWithArgsFunction createWithArgs);

/// A new type record without a version.
TAVIX_QMF_API CQMFPtr<IType> Create(const std::string& fullName, const std::string& libraryName,
                                    const std::string& moduleName, const QMF_GUID& guid,
                                    CreateFunction create, CreateWithArgsFunction createWithArgs);

/// The name-based identifier of a full type name, as GetSecondaryGuid gives it: a version-5 style
/// identifier made from a 128-bit FNV-1a hash of the name.
TAVIX_QMF_API QMF_GUID MakeSecondaryGuid(std::string_view fullName);

}  // namespace Type
}  // namespace Tavix::QMF
