// InProcessFactory: a class factory built inside a test.
#include "InProcessFactory.h"

namespace Tavix::Testing {

using QMF::CQMFPtr;
using QMF::IObject;
using QMF::IType;

// The copy shares the type records but has its own list, so a type registered later in one factory
// stays unknown to the other. The lookup counts are carried over, not reset.
CQMFPtr<IObject> InProcessFactory::Clone() const {
  return CQMFPtr<IObject>(new InProcessFactory(*this));
}

// Duplicates are not checked: lookups scan from the front, so a later record with the same
// identifier and version is never reached. The record must not be null, since the scans
// dereference it.
void InProcessFactory::RegisterType(CQMFPtr<IType> type) { m_types.push_back(std::move(type)); }

// A null `version` matches any version: with records "1.0" and "2.0" under one id, registered in
// that order, it gives "1.0". Otherwise the version strings must be equal exactly.
CQMFPtr<IType> InProcessFactory::Lookup(const QMF_GUID& id, const std::string* version,
                                        bool require) const {
  for (const CQMFPtr<IType>& type : m_types) {
    if (type->GetGuid() == id && (version == nullptr || type->GetVersion() == *version)) {
      return type;
    }
  }
  if (require) {
    // Names CreateInstance as the source because only its overloads without a version pass
    // `require` as true.
    throw QMF::Exception::Create("QMF", __FILE__, __LINE__,
                                 "Tavix::Testing::InProcessFactory::CreateInstance", "KeyNotFound",
                                 QMF::GuidToString(id));
  }
  return nullptr;
}

CQMFPtr<IObject> InProcessFactory::CreateInstance(const std::string& qualifiedTypeName,
                                                  const std::vector<CQMFPtr<IObject>>& args) const {
  const CQMFPtr<IType> type = FindType(qualifiedTypeName);
  return type ? type->CreateObject(args) : nullptr;
}

CQMFPtr<IObject> InProcessFactory::CreateInstance(const std::string& qualifiedTypeName) const {
  const CQMFPtr<IType> type = FindType(qualifiedTypeName);
  return type ? type->CreateObject() : nullptr;
}

// An unknown id or version gives null here, while the overloads without a version throw. Calling
// Lookup directly keeps creations out of the lookup counts.
CQMFPtr<IObject> InProcessFactory::CreateInstance(const QMF_GUID& id, const std::string& version,
                                                  const std::vector<CQMFPtr<IObject>>& args) const {
  const CQMFPtr<IType> type = Lookup(id, &version, false);
  return type ? type->CreateObject(args) : nullptr;
}

CQMFPtr<IObject> InProcessFactory::CreateInstance(const QMF_GUID& id,
                                                  const std::vector<CQMFPtr<IObject>>& args) const {
  // No null check is needed, as Lookup throws rather than return null when `require` is true.
  return Lookup(id, nullptr, true)->CreateObject(args);
}

CQMFPtr<IObject> InProcessFactory::CreateInstance(const QMF_GUID& id,
                                                  const std::string& version) const {
  const CQMFPtr<IType> type = Lookup(id, &version, false);
  return type ? type->CreateObject() : nullptr;
}

CQMFPtr<IObject> InProcessFactory::CreateInstance(const QMF_GUID& id) const {
  return Lookup(id, nullptr, true)->CreateObject();
}

CQMFPtr<IType> InProcessFactory::FindType(const std::string& qualifiedTypeName) const {
  // Only the type name is matched; the tests need no library or version parts.
  const std::string name = qualifiedTypeName.substr(0, qualifiedTypeName.find(','));
  // Without a comma the whole string is compared; "A.B, Lib" is looked up as "A.B".
  for (const CQMFPtr<IType>& type : m_types) {
    if (type->GetFullName() == name) return type;
  }
  return nullptr;
}

CQMFPtr<IType> InProcessFactory::FindType(const QMF_GUID& id) const {
  // Counted before the search, so misses count too.
  ++findByIdCalls;
  return Lookup(id, nullptr, false);
}

CQMFPtr<IType> InProcessFactory::FindType(const QMF_GUID& id, const std::string& version) const {
  ++findByIdAndVersionCalls;
  // Overwritten by each call, whether or not a record is found.
  lastVersionAsked = version;
  return Lookup(id, &version, false);
}

CQMFPtr<IType> InProcessFactory::FindTypeBySecondaryGuid(const QMF_GUID& secondaryId) const {
  for (const CQMFPtr<IType>& type : m_types) {
    if (type->GetSecondaryGuid() == secondaryId) return type;
  }
  return nullptr;
}

}  // namespace Tavix::Testing
