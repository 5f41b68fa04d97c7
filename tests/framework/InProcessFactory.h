// InProcessFactory: a class factory built inside a test, over a list of type records, that counts
// the lookups the framework makes on it.
//
//   CQMFPtr<InProcessFactory> factory(new InProcessFactory({widgetType}));
//   QMF::RegisterFactory(factory);
#pragma once

#include <string>
#include <vector>

#include "Tavix/QMF/QMF.h"

namespace Tavix::Testing {

class InProcessFactory : public QMF::CQMF, public virtual QMF::IObjectFactory {
 public:
  explicit InProcessFactory(std::vector<QMF::CQMFPtr<QMF::IType>> types)
      : CQMF(_Bool(true)), m_types(std::move(types)) {}
  InProcessFactory(const InProcessFactory& other) = default;

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }

  void RegisterType(QMF::CQMFPtr<QMF::IType> type) override;
  QMF::CQMFPtr<QMF::IObject> CreateInstance(
      const std::string& qualifiedTypeName,
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) const override;
  QMF::CQMFPtr<QMF::IObject> CreateInstance(const std::string& qualifiedTypeName) const override;
  QMF::CQMFPtr<QMF::IObject> CreateInstance(
      const QMF_GUID& id, const std::string& version,
      const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) const override;
  QMF::CQMFPtr<QMF::IObject> CreateInstance(
      const QMF_GUID& id, const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) const override;
  QMF::CQMFPtr<QMF::IObject> CreateInstance(const QMF_GUID& id,
                                            const std::string& version) const override;
  QMF::CQMFPtr<QMF::IObject> CreateInstance(const QMF_GUID& id) const override;
  QMF::CQMFPtr<QMF::IType> FindType(const std::string& qualifiedTypeName) const override;
  QMF::CQMFPtr<QMF::IType> FindType(const QMF_GUID& id) const override;
  QMF::CQMFPtr<QMF::IType> FindType(const QMF_GUID& id, const std::string& version) const override;
  QMF::CQMFPtr<QMF::IType> FindTypeBySecondaryGuid(const QMF_GUID& secondaryId) const override;

  /// Lookups by identifier: without a version, and with one (the last version asked for).
  mutable int findByIdCalls = 0;
  mutable int findByIdAndVersionCalls = 0;
  mutable std::string lastVersionAsked;

 private:
  // The record for `id`, optionally of `version`, or null; throws "KeyNotFound" when `require`.
  QMF::CQMFPtr<QMF::IType> Lookup(const QMF_GUID& id, const std::string* version,
                                  bool require) const;

  std::vector<QMF::CQMFPtr<QMF::IType>> m_types;
};

}  // namespace Tavix::Testing
