// ClassFactory: the module's catalogue of component types (an IGuidToTypeMap) and the
// IObjectFactory through which a host finds those types and creates their objects.
//
//   CQMFPtr<IObject>* heapPointer = GetClassFactory();
//   CQMFPtr<IObjectFactory> factory(*heapPointer);
//   delete heapPointer;
//   CQMFPtr<IObject> utilities =
//       factory->CreateInstance("Tavix.CCO.Utilities.CalibrationUtilities, , Version=2.1.73.0");
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/IObjectFactory.h"
#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/QMF_GUID.h"
#include "framework/ModuleExport.h"
#include "framework/Templates/MapTemplate.h"

namespace Tavix::QMF::Factory {

/// The version every lookup and creation accepts.
inline constexpr const char* kFactoryVersion = "2.1.73.0";
/// The library of the factory's own type record, the only one a qualified type name may name.
inline constexpr const char* kFactoryLibrary = "Tavix.CCO.Transformation";

/// A map from type identifier to type record that holds, once built, the types of the module's
/// two components, and the factory over them. It also maps each registered type's secondary
/// identifier to its identifier; only construction fills that second map.
///
/// Operations defined in terms of other operations call them through this object's own
/// IObjectFactory and IMap, so that a class derived from it that overrides the callee changes the
/// caller as well.
///
/// Ownership: built with auto-delete on (CQMF(true)), so the Release that drops the last reference
/// destroys it; nobody calls EnableAutoDelete for it. GetClassFactory hands the first reference
/// out in a heap smart pointer, which the caller deletes.
///
/// Not thread-safe for changes: lookups may run together, RegisterType and the mutating map
/// operations must not overlap any other call.
class ClassFactory : public CQMF,
                     public Collections::CMapTemplate<QMF_GUID, CQMFPtr<IType>>,
                     public virtual Collections::IGuidToTypeMap,
                     public virtual IObjectFactory {
 public:
  /// Registers CalibrationTOFUtilities, then CalibrationUtilities, through _SetItem (hooks run).
  ClassFactory();
  /// The map copied as the map template copies it (every type record cloned); the secondary map
  /// starts empty and the components are not registered again.
  ClassFactory(const ClassFactory& other);
  ClassFactory& operator=(const ClassFactory&) = delete;
  ~ClassFactory() override;

  /// A fresh record: "Tavix.QMF.Factory.ClassFactory", library "Tavix.CCO.Transformation", no
  /// module name, version "2.1.73.0", {F5F4EFC5-B1E0-4D7C-A97B-CAC7C4F6D878}.
  static CQMFPtr<IType> GetStaticType();
  /// A new factory, holding the only reference.
  static CQMFPtr<IObject> CreateObject();

  // IObject
  CQMFPtr<IObject> Clone() const override;
  CQMFPtr<IType> GetType() const override;

  // IObjectFactory

  /// Stores `type` under its identifier straight in the entries (inserting or replacing) without
  /// checks or hooks; a null type changes nothing. The secondary map is left alone.
  void RegisterType(CQMFPtr<IType> type) override;
  CQMFPtr<IObject> CreateInstance(const std::string& qualifiedTypeName,
                                  const std::vector<CQMFPtr<IObject>>& args) const override;
  CQMFPtr<IObject> CreateInstance(const std::string& qualifiedTypeName) const override;
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const std::string& version,
                                  const std::vector<CQMFPtr<IObject>>& args) const override;
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id,
                                  const std::vector<CQMFPtr<IObject>>& args) const override;
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const std::string& version) const override;
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id) const override;
  CQMFPtr<IType> FindType(const std::string& qualifiedTypeName) const override;
  CQMFPtr<IType> FindType(const QMF_GUID& id) const override;
  CQMFPtr<IType> FindType(const QMF_GUID& id, const std::string& version) const override;
  CQMFPtr<IType> FindTypeBySecondaryGuid(const QMF_GUID& secondaryId) const override;

 private:
  // The object itself seen through the interfaces whose operations the others are built on.
  const IObjectFactory& Self() const noexcept { return *this; }
  const Collections::IGuidToTypeMap& Map() const noexcept { return *this; }

  /// Secondary identifier to identifier, in ascending order of QMF_GUID::operator<.
  std::map<QMF_GUID, QMF_GUID> m_secondaryGuids;
};

}  // namespace Tavix::QMF::Factory

/// The module's entry: a new ClassFactory in a new heap smart pointer holding its only reference.
/// The caller deletes the smart pointer (its deleting destructor is the module's own code).
extern "C" TAVIX_MODULE_EXPORT Tavix::QMF::CQMFPtr<Tavix::QMF::IObject>* GetClassFactory();
