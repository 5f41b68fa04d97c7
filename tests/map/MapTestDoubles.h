// Test doubles of the map tests: a map that records its hooks, a plain map over any key and value
// type, and a type record that is IComparable by name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tavix/QMF/QMF.h"
#include "framework/Templates/MapTemplate.h"

namespace Tavix::Testing {

using QMF::CQMFPtr;
using QMF::IType;
using TypePtr = CQMFPtr<IType>;
using GuidTypeMap = QMF::Collections::CMapTemplate<QMF_GUID, TypePtr>;

/// An identifier whose first field is `n` and whose other fields are 0, so that keys sort by n.
QMF_GUID Key(std::uint32_t n);

/// A fresh, plain type record (not IComparable) named `name`.
TypePtr PlainType(const std::string& name);

/// A type record that is IComparable: CompareTo is 0 for any type record of the same full name.
/// Counts its CompareTo calls, so that a test sees whose CompareTo was asked.
class ComparableType : public QMF::CQMF, public virtual IType, public virtual QMF::IComparable {
 public:
  explicit ComparableType(std::string name) : CQMF(_Bool(true)), m_name(std::move(name)) {}
  ComparableType(const ComparableType& other)
      : QMF::IObject(other),
        IType(other),
        QMF::IComparable(other),
        CQMF(other),
        m_name(other.m_name) {}
  ~ComparableType() override;

  static TypePtr Create(const std::string& name);

  CQMFPtr<QMF::IObject> Clone() const override;
  TypePtr GetType() const override { return nullptr; }
  std::int32_t CompareTo(CQMFPtr<QMF::IObject> other) const override;

  std::string GetName() const override { return m_name; }
  std::string GetNamespace() const override { return std::string(); }
  std::string GetFullName() const override { return m_name; }
  QMF_GUID GetGuid() const override { return QMF_GUID(); }
  QMF_GUID GetSecondaryGuid() const override { return QMF_GUID(); }
  std::string GetLibraryName() const override { return std::string(); }
  std::string GetModuleName() const override { return std::string(); }
  std::string GetVersion() const override { return std::string(); }
  std::string GetQualifiedName() const override { return m_name; }
  _Bool IsCreatable() const override { return false; }
  _Bool IsCreatableWithArgs() const override { return false; }
  CQMFPtr<QMF::IObject> CreateObject(const std::vector<CQMFPtr<QMF::IObject>>&) const override {
    return nullptr;
  }
  CQMFPtr<QMF::IObject> CreateObject() const override { return nullptr; }

  mutable int compareToCalls = 0;

 private:
  std::string m_name;
};

/// The GUID-to-type map with every hook recording "<Hook> <key> <values...> #<count> @<stored>":
/// the key is its first field, a value its full name (or "null"), the count the number of entries
/// while the hook runs and the stored value the one under the key at that moment ("-" when the key
/// is absent; hooks without a key record only the count). A hook can be told to throw after
/// recording. The read-only flag can be set.
class RecordingMap : public QMF::CQMF, public GuidTypeMap {
 public:
  RecordingMap() : CQMF(_Bool(true)) {}
  RecordingMap(const RecordingMap& other);
  ~RecordingMap() override;

  CQMFPtr<QMF::IObject> Clone() const override;
  TypePtr GetType() const override { return nullptr; }

  using GuidTypeMap::SetReadOnly;

  std::vector<std::string> log;
  /// The hook that throws std::runtime_error after logging, or empty for none.
  std::string throwingHook;

 protected:
  void OnClear() override { Record("OnClear", nullptr, {}); }
  void OnClearComplete() override { Record("OnClearComplete", nullptr, {}); }
  void OnInsert(const QMF_GUID& key, const TypePtr& value) override {
    Record("OnInsert", &key, {Name(value)});
  }
  void OnInsertComplete(const QMF_GUID& key, const TypePtr& value) override {
    Record("OnInsertComplete", &key, {Name(value)});
  }
  void OnSet(const QMF_GUID& key, const TypePtr& oldValue, const TypePtr& newValue) override {
    Record("OnSet", &key, {Name(oldValue), Name(newValue)});
  }
  void OnSetComplete(const QMF_GUID& key, const TypePtr& oldValue,
                     const TypePtr& newValue) override {
    Record("OnSetComplete", &key, {Name(oldValue), Name(newValue)});
  }
  void OnRemove(const QMF_GUID& key, const TypePtr& value) override {
    Record("OnRemove", &key, {Name(value)});
  }
  void OnRemoveComplete(const QMF_GUID& key, const TypePtr& value) override {
    Record("OnRemoveComplete", &key, {Name(value)});
  }

 private:
  static std::string Name(const TypePtr& value) {
    return value ? value->GetFullName() : std::string("null");
  }
  void Record(const char* hook, const QMF_GUID* key, const std::vector<std::string>& values);
};

/// A map over any key and value types, without hooks of its own.
template <class K, class V>
class PlainMap : public QMF::CQMF, public QMF::Collections::CMapTemplate<K, V> {
 public:
  PlainMap() : CQMF(_Bool(true)) {}
  PlainMap(const PlainMap& other)
      : QMF::IObject(other),
        QMF::Collections::IEnumerable<std::pair<K, V>>(other),
        QMF::Collections::ICollection<std::pair<K, V>>(other),
        QMF::Collections::IMap<K, V>(other),
        CQMF(other),
        QMF::Collections::CMapTemplate<K, V>(other) {}
  ~PlainMap() override = default;

  CQMFPtr<QMF::IObject> Clone() const override {
    return CQMFPtr<QMF::IObject>(new PlainMap(*this));
  }
  TypePtr GetType() const override { return nullptr; }
};

}  // namespace Tavix::Testing
