// IObjectFactory: how a host finds the types of a module and creates their objects.
//
//   CQMFPtr<IType> type = factory->FindType("Tavix.CCO.Utilities.CalibrationUtilities");
//   CQMFPtr<IObject> object = factory->CreateInstance(type->GetGuid());
#pragma once

#include <string>
#include <vector>

#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::QMF::Factory {

/// Lookups return null for an absent type; CreateInstance by identifier throws "KeyNotFound" for
/// an identifier that is not registered; a wrong version gives null.
class TAVIX_QMF_API IObjectFactory : public virtual IObject {
 public:
  virtual void RegisterType(CQMFPtr<IType> type) = 0;
  virtual CQMFPtr<IObject> CreateInstance(const std::string& qualifiedTypeName,
                                          const std::vector<CQMFPtr<IObject>>& args) const = 0;
  virtual CQMFPtr<IObject> CreateInstance(const std::string& qualifiedTypeName) const = 0;
  virtual CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const std::string& version,
                                          const std::vector<CQMFPtr<IObject>>& args) const = 0;
  virtual CQMFPtr<IObject> CreateInstance(const QMF_GUID& id,
                                          const std::vector<CQMFPtr<IObject>>& args) const = 0;
  virtual CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const std::string& version) const = 0;
  virtual CQMFPtr<IObject> CreateInstance(const QMF_GUID& id) const = 0;
  /// Name of the form "TypeName[, Library[, Version=x[, ...]]]".
  virtual CQMFPtr<IType> FindType(const std::string& qualifiedTypeName) const = 0;
  virtual CQMFPtr<IType> FindType(const QMF_GUID& id) const = 0;
  virtual CQMFPtr<IType> FindType(const QMF_GUID& id, const std::string& version) const = 0;
  virtual CQMFPtr<IType> FindTypeBySecondaryGuid(const QMF_GUID& secondaryId) const = 0;
  ~IObjectFactory() override;
};

}  // namespace Tavix::QMF::Factory

namespace Tavix::QMF {
using Factory::IObjectFactory;
}
