// ClassFactory: construction, type record, lookups and creation.
#include "framework/Factory/ClassFactory.h"

#include "calibration/CalibrationTOFUtilities.h"
#include "calibration/CalibrationUtilities.h"
#include "framework/Factory/QualifiedTypeName.h"

namespace Tavix::QMF::Factory {

namespace {

/// The type records the factory registers on construction, in this order.
using StaticTypeFunction = CQMFPtr<IType> (*)();
// Holds function addresses rather than records, so the table is a compile-time constant and no
// record is built until a factory is constructed. A further component is registered by adding its
// GetStaticType here.
constexpr StaticTypeFunction kComponentTypes[] = {
    &CCO::Utilities::CalibrationTOFUtilities::GetStaticType,
    &CCO::Utilities::CalibrationUtilities::GetStaticType,
};

}  // namespace

ClassFactory::ClassFactory() : CQMF(_Bool(true)) {
  for (const StaticTypeFunction getStaticType : kComponentTypes) {
    const CQMFPtr<IType> type = getStaticType();
    // During construction virtual calls stop at ClassFactory's own level, so overrides in a
    // derived class do not see these registrations.
    _SetItem(type->GetGuid(), type);
    // Only the identifier is kept, not the record, so FindTypeBySecondaryGuid needs a second
    // lookup. If two types shared a secondary identifier, the later one would win.
    m_secondaryGuids[type->GetSecondaryGuid()] = type->GetGuid();
  }
}

ClassFactory::ClassFactory(const ClassFactory& other)
    : IObject(other),
      Collections::IEnumerable<Collections::GuidTypePair>(other),
      Collections::ICollection<Collections::GuidTypePair>(other),
      Collections::IMap<QMF_GUID, Collections::TypePtr>(other),
      Collections::IGuidToTypeMap(other),
      IObjectFactory(other),
      CQMF(other),
      CMapTemplate(other),
      m_secondaryGuids() {}

ClassFactory::~ClassFactory() = default;

CQMFPtr<IType> ClassFactory::GetStaticType() {
  // Built afresh on every call, values included.
  return Type::Create(
      std::string("Tavix.QMF.Factory.ClassFactory"), std::string(kFactoryLibrary), std::string(),
      std::string(kFactoryVersion),
      QMF_GUID(0xF5F4EFC5, 0xB1E0, 0x4D7C, 0xA9, 0x7B, 0xCA, 0xC7, 0xC4, 0xF6, 0xD8, 0x78),
      &ClassFactory::CreateObject, nullptr);
}

CQMFPtr<IObject> ClassFactory::CreateObject() { return CQMFPtr<IObject>(new ClassFactory()); }

CQMFPtr<IObject> ClassFactory::Clone() const { return CQMFPtr<IObject>(new ClassFactory(*this)); }

CQMFPtr<IType> ClassFactory::GetType() const { return GetStaticType(); }

void ClassFactory::RegisterType(CQMFPtr<IType> type) {
  // The null check has to come first, because the key is read from the record itself.
  if (!type) return;
  GetEntries().insert_or_assign(type->GetGuid(), type);
}

CQMFPtr<IObject> ClassFactory::CreateInstance(const std::string& qualifiedTypeName,
                                              const std::vector<CQMFPtr<IObject>>& args) const {
  const CQMFPtr<IType> type = Self().FindType(qualifiedTypeName);
  return type ? type->CreateObject(args) : nullptr;
}

CQMFPtr<IObject> ClassFactory::CreateInstance(const std::string& qualifiedTypeName) const {
  const CQMFPtr<IType> type = Self().FindType(qualifiedTypeName);
  return type ? type->CreateObject() : nullptr;
}

CQMFPtr<IObject> ClassFactory::CreateInstance(const QMF_GUID& id, const std::string& version,
                                              const std::vector<CQMFPtr<IObject>>& args) const {
  // The comparison is an exact string match, so an empty version is refused here, whereas a
  // qualified type name may leave its version out.
  if (version != kFactoryVersion) return nullptr;
  return Self().CreateInstance(id, args);
}

CQMFPtr<IObject> ClassFactory::CreateInstance(const QMF_GUID& id,
                                              const std::vector<CQMFPtr<IObject>>& args) const {
  // Reads the map directly rather than through FindType, so overriding FindType changes creation
  // by name but not creation by identifier. The null check covers an entry that holds no record.
  const CQMFPtr<IType> type = Map().GetItem(id);
  return type ? type->CreateObject(args) : nullptr;
}

CQMFPtr<IObject> ClassFactory::CreateInstance(const QMF_GUID& id,
                                              const std::string& version) const {
  if (version != kFactoryVersion) return nullptr;
  return Self().CreateInstance(id);
}

CQMFPtr<IObject> ClassFactory::CreateInstance(const QMF_GUID& id) const {
  const CQMFPtr<IType> type = Map().GetItem(id);
  return type ? type->CreateObject() : nullptr;
}

CQMFPtr<IType> ClassFactory::FindType(const std::string& qualifiedTypeName) const {
  const QualifiedTypeName parts = ParseQualifiedTypeName(qualifiedTypeName);
  if (!parts.library.empty() && parts.library != kFactoryLibrary) return nullptr;
  if (!parts.version.empty() && parts.version != kFactoryVersion) return nullptr;
  // Entries are keyed by GUID, so a name needs a linear walk, and the first match in map order
  // wins. The match is case-sensitive, and parsing has removed the spaces from the requested name,
  // so a record whose full name contains a space cannot match.
  for (const auto& entry : GetEntries()) {
    if (entry.second && entry.second->GetFullName() == parts.typeName) return entry.second;
  }
  return nullptr;
}

CQMFPtr<IType> ClassFactory::FindType(const QMF_GUID& id) const {
  CQMFPtr<IType> type;
  // The call's result is not used: `type` starts out null and is returned as the call leaves it.
  Map().TryGetValue(id, type);
  return type;
}

CQMFPtr<IType> ClassFactory::FindType(const QMF_GUID& id, const std::string& version) const {
  if (version != kFactoryVersion) return nullptr;
  return Self().FindType(id);
}

CQMFPtr<IType> ClassFactory::FindTypeBySecondaryGuid(const QMF_GUID& secondaryId) const {
  const auto found = m_secondaryGuids.find(secondaryId);
  if (found == m_secondaryGuids.end()) return nullptr;
  // Looking the identifier up again returns the record now in the map, including one that
  // RegisterType has since put in place of the original.
  return Self().FindType(found->second);
}

}  // namespace Tavix::QMF::Factory
