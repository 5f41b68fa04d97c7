// CMapTemplate: the ordered dictionary behind IMap, ICollection and IEnumerable of (key, value)
// pairs, with overridable notification hooks; instantiated for the map from class identifier to
// type record that every class factory of the module is.
//
//   class TypeCatalogue : public CQMF, public CMapTemplate<QMF_GUID, CQMFPtr<IType>> { ... };
//   catalogue->SetItem(type->GetGuid(), type);             // OnInsert, store, OnInsertComplete
//   CQMFPtr<IType> found = catalogue->GetItem(id);         // throws "KeyNotFound" when absent
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Tavix/QMF/Bool.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/QMF_GUID.h"
#include "framework/Templates/KeyCollection.h"
#include "framework/Templates/MapEntries.h"
#include "framework/Templates/MapEnumerator.h"
#include "framework/Templates/MapFailures.h"
#include "framework/Templates/MapTexts.h"
#include "framework/Templates/MapValueTraits.h"
#include "framework/Templates/ValueCollection.h"

namespace Tavix::QMF::Collections {

namespace detail {
/// The name the map's failures give its template.
inline constexpr const char* kMapTemplateName = "Tavix::QMF::Collections::CMapTemplate";

// Ids of the map's failures (texts in the framework's constants).
inline constexpr const char* kMutatingReadOnlyId = "MutatingReadOnlyCollection";
inline constexpr const char* kKeyNotFoundId = "KeyNotFound";
inline constexpr const char* kDuplicateKeyId = "ItemWithSameKeyAlreadyAdded";

// The lines the map's failures carry. Hosts of the framework know each failure by its line, so
// these are fixed values, whatever line of this file throws.
inline constexpr std::int32_t kAddPairReadOnlyLine = 106;
inline constexpr std::int32_t kClearReadOnlyLine = 114;
inline constexpr std::int32_t kRemovePairReadOnlyLine = 170;
inline constexpr std::int32_t kGetItemKeyNotFoundLine = 197;
inline constexpr std::int32_t kSetItemReadOnlyLine = 205;
inline constexpr std::int32_t kAddReadOnlyLine = 225;
inline constexpr std::int32_t kAddDuplicateKeyLine = 232;
inline constexpr std::int32_t kRemoveReadOnlyLine = 274;
}  // namespace detail

/// An ordered map from K to V implementing IMap<K, V> and, through it, ICollection and
/// IEnumerable of std::pair<K, V>. Every walk (enumerators, views, CopyTo, ContainsValue) runs in
/// ascending key order of K::operator<; lookup, insertion and removal are logarithmic.
///
/// Abstract: it supplies neither CQMF nor the IObject slots; the class built on it derives from
/// CQMF first and implements Clone and GetType.
///
/// Failures are framework exceptions (component "QMF", this header as source file, the fixed
/// lines above). While the read-only flag is set every mutating operation throws
/// "MutatingReadOnlyCollection". Each operation makes all its checks before its first hook, so
/// an operation that throws on its own leaves the map unchanged; exceptions of hooks, CompareTo
/// and Clone pass through, and what was stored or erased before them stays so.
///
/// Views and enumerators see the entries through weak references: they never keep the map alive,
/// and after the map has gone they show an empty map instead of reading freed storage.
///
/// Not thread-safe: readers may run together, a mutation must not overlap any other use of the
/// map, its views or its enumerators.
template <class K, class V>
class CMapTemplate : public virtual IMap<K, V> {
 public:
  using Pair = std::pair<K, V>;
  using Entries = MapEntries<K, V>;

  /// The value-identity flag: set when V is not a framework smart pointer, so that values compare
  /// by value (raw pointers by address) and copy without cloning. Clear for CQMFPtr values.
  static constexpr bool kValueIdentity = IsValueIdentity<V>::value;

 protected:
  // The map's own virtual operations, declared first and in this order: they make up its own
  // table, ahead of the interfaces' slots.

  /// Whether `pair.first` is present with a value that matches `pair.second`: through
  /// stored.CompareTo(pair.second) when the stored object implements IComparable, else by value
  /// equality (both null, or the same object).
  virtual _Bool _ContainsPair(const Pair& pair) const {
    const auto found = m_entries->find(pair.first);
    if (found == m_entries->end()) return false;
    // A reference of our own: CompareTo runs code the map does not control.
    const V stored = found->second;
    if (const std::optional<bool> equal = detail::CompareThroughComparable(stored, pair.second)) {
      return *equal;
    }
    return detail::ValuesEqual(stored, pair.second);
  }
  virtual void OnClear() {}
  virtual void OnClearComplete() {}
  virtual void OnInsert(const K& /*key*/, const V& /*value*/) {}
  virtual void OnInsertComplete(const K& /*key*/, const V& /*value*/) {}
  virtual void OnSet(const K& /*key*/, const V& /*oldValue*/, const V& /*newValue*/) {}
  virtual void OnSetComplete(const K& /*key*/, const V& /*oldValue*/, const V& /*newValue*/) {}
  virtual void OnRemove(const K& /*key*/, const V& /*value*/) {}
  virtual void OnRemoveComplete(const K& /*key*/, const V& /*value*/) {}

 public:
  // IEnumerable<Pair>

  /// A new CMapEnumerator over the entries, holding the only reference.
  CQMFPtr<IEnumerator<Pair>> GetEnumerator() const override {
    const CQMFPtr<IObject> enumerator(new CMapEnumerator<K, V>(Target()));
    return CQMFPtr<IEnumerator<Pair>>(enumerator);
  }

  // ICollection<Pair>

  std::uint32_t GetCount() const override { return static_cast<std::uint32_t>(m_entries->size()); }
  _Bool IsReadOnly() const override { return m_readOnly; }
  void Add(const Pair& pair) override { _AddPair(pair); }
  void Clear() override { _Clear(); }
  _Bool Contains(const Pair& pair) const override { return _ContainsPair(pair); }

  /// Overwrites destination[index + i] with the i-th entry: its key and a copy of its value (a
  /// clone for smart pointers). A range that does not fit the destination throws
  /// "Tavix.QMF.Exception.IndexOutOfRange" before anything is written.
  void CopyTo(std::vector<Pair>& destination, std::int32_t index) const override {
    const std::size_t count = m_entries->size();
    if (!detail::CopyRangeFits(index, count, destination.size())) {
      detail::ThrowCopyRangeFailure(__FILE__, __LINE__,
                                    MapFunctionName<K, V>(detail::kMapTemplateName, "CopyTo"),
                                    index, count, destination.size());
    }
    auto slot = destination.begin() + index;
    for (const auto& entry : *m_entries) {
      *slot++ = Pair(entry.first, detail::CopyValue(entry.second));
    }
  }
  _Bool Remove(const Pair& pair) override { return _RemovePair(pair); }

  // IMap<K, V>

  /// A new CKeyCollection over the entries, holding the only reference.
  CQMFPtr<ICollection<K>> GetKeys() const override {
    const CQMFPtr<IObject> view(new CKeyCollection<K, V>(Target()));
    return CQMFPtr<ICollection<K>>(view);
  }
  /// A new CValueCollection over the entries, holding the only reference.
  CQMFPtr<ICollection<V>> GetValues() const override {
    const CQMFPtr<IObject> view(new CValueCollection<K, V>(Target()));
    return CQMFPtr<ICollection<V>>(view);
  }
  V GetItem(const K& key) const override { return _GetItem(key); }
  void SetItem(const K& key, const V& value) override { _SetItem(key, value); }
  void Add(const K& key, const V& value) override { _Add(key, value); }
  _Bool ContainsKey(const K& key) const override {
    return m_entries->find(key) != m_entries->end();
  }
  /// Whether a stored value matches `value`, in ascending key order: through
  /// value.CompareTo(stored) when `value` implements IComparable, else by value equality.
  _Bool ContainsValue(const V& value) const override {
    for (const auto& entry : *m_entries) {
      const std::optional<bool> equal = detail::CompareThroughComparable(value, entry.second);
      if (equal ? *equal : detail::ValuesEqual(entry.second, value)) return true;
    }
    return false;
  }
  _Bool Remove(const K& key) override { return _Remove(key); }
  /// Assigns the stored value to `value` when `key` is present; otherwise leaves it alone.
  _Bool TryGetValue(const K& key, V& value) const override {
    const auto found = m_entries->find(key);
    if (found == m_entries->end()) return false;
    value = found->second;
    return true;
  }

  /// Removes every entry without hooks, releasing the stored values.
  ~CMapTemplate() override { ReleaseEntries(); }

 protected:
  /// An empty, writable map.
  CMapTemplate() : m_entries(std::make_shared<Entries>()), m_readOnly(false) {}

  /// Copies the entries and the read-only flag, then replaces every value by a copy of its own
  /// (a clone for smart pointers) in ascending key order, so that the two maps share no value
  /// object. Exceptions of Clone pass through.
  CMapTemplate(const CMapTemplate& other)
      : IObject(other),
        IEnumerable<Pair>(other),
        ICollection<Pair>(other),
        IMap<K, V>(other),
        m_entries(std::make_shared<Entries>(*other.m_entries)),
        m_readOnly(other.m_readOnly) {
    if constexpr (!kValueIdentity) {
      for (auto& entry : *m_entries) entry.second = detail::CopyValue(entry.second);
    }
  }
  CMapTemplate& operator=(const CMapTemplate&) = delete;

  // The operations behind the interface slots. Each checks first and then runs its hooks around
  // the change.

  void _AddPair(const Pair& pair) {
    ThrowIfReadOnly(detail::kAddPairReadOnlyLine, "_AddPair");
    _Add(pair.first, pair.second);
  }

  void _Clear() {
    ThrowIfReadOnly(detail::kClearReadOnlyLine, "_Clear");
    OnClear();
    ReleaseEntries();
    OnClearComplete();
  }

  /// Removes `pair.first` only when its stored value is `pair.second` by value equality (never
  /// through IComparable); the hooks receive the caller's pair.
  _Bool _RemovePair(const Pair& pair) {
    ThrowIfReadOnly(detail::kRemovePairReadOnlyLine, "_RemovePair");
    const auto found = m_entries->find(pair.first);
    if (found == m_entries->end()) return false;
    if (!detail::ValuesEqual(found->second, pair.second)) return false;
    OnRemove(pair.first, pair.second);
    m_entries->erase(pair.first);
    OnRemoveComplete(pair.first, pair.second);
    return true;
  }

  /// A new reference to the stored value (null when null is stored); "KeyNotFound" with the
  /// key's text when `key` is absent.
  V _GetItem(const K& key) const {
    const auto found = m_entries->find(key);
    if (found == m_entries->end()) {
      detail::ThrowMapFailure(__FILE__, detail::kGetItemKeyNotFoundLine,
                              MapFunctionName<K, V>(detail::kMapTemplateName, "_GetItem"),
                              detail::kKeyNotFoundId, KeyText<K>::Get(key));
    }
    return found->second;
  }

  /// Inserts (OnInsert, OnInsertComplete) or replaces (OnSet, OnSetComplete with the old value).
  void _SetItem(const K& key, const V& value) {
    ThrowIfReadOnly(detail::kSetItemReadOnlyLine, "_SetItem");
    const auto found = m_entries->find(key);
    if (found == m_entries->end()) {
      OnInsert(key, value);
      m_entries->insert_or_assign(key, value);
      OnInsertComplete(key, value);
      return;
    }
    // The old value keeps a reference of its own for OnSetComplete.
    const V oldValue = found->second;
    OnSet(key, oldValue, value);
    m_entries->insert_or_assign(key, value);
    OnSetComplete(key, oldValue, value);
  }

  /// Inserts a new key; "ItemWithSameKeyAlreadyAdded" with the key's text when it is present.
  void _Add(const K& key, const V& value) {
    ThrowIfReadOnly(detail::kAddReadOnlyLine, "_Add");
    if (m_entries->find(key) != m_entries->end()) {
      detail::ThrowMapFailure(__FILE__, detail::kAddDuplicateKeyLine,
                              MapFunctionName<K, V>(detail::kMapTemplateName, "_Add"),
                              detail::kDuplicateKeyId, KeyText<K>::Get(key));
    }
    OnInsert(key, value);
    m_entries->insert_or_assign(key, value);
    OnInsertComplete(key, value);
  }

  /// Removes `key`: false, without hooks, when it is absent.
  _Bool _Remove(const K& key) {
    ThrowIfReadOnly(detail::kRemoveReadOnlyLine, "_Remove");
    const auto found = m_entries->find(key);
    if (found == m_entries->end()) return false;
    // Own copies: erasing frees the entry, and the hooks after it still need both.
    const K removedKey = found->first;
    const V removedValue = found->second;
    OnRemove(removedKey, removedValue);
    m_entries->erase(removedKey);
    OnRemoveComplete(removedKey, removedValue);
    return true;
  }

  /// The ordered entries themselves, for the class built on the map: changes made here skip the
  /// read-only flag, the checks and the hooks.
  Entries& GetEntries() noexcept { return *m_entries; }
  const Entries& GetEntries() const noexcept { return *m_entries; }

  /// Sets or clears the read-only flag (the map's own operations never set it).
  void SetReadOnly(bool readOnly) noexcept { m_readOnly = readOnly; }

 private:
  MapEntriesTarget<K, V> Target() const { return m_entries; }

  void ThrowIfReadOnly(std::int32_t line, const char* operation) const {
    if (m_readOnly) {
      detail::ThrowMapFailure(__FILE__, line,
                              MapFunctionName<K, V>(detail::kMapTemplateName, operation),
                              detail::kMutatingReadOnlyId);
    }
  }

  /// Empties the entries before their values are released, so that code run by a release finds
  /// the map already empty.
  void ReleaseEntries() noexcept {
    Entries released;
    released.swap(*m_entries);
  }

  std::shared_ptr<Entries> m_entries;
  bool m_readOnly;
};

// The map from class identifier to type record and its companions are built once, in
// MapTemplateInstantiations.cpp.
extern template class CMapTemplate<QMF_GUID, TypePtr>;
extern template class CKeyCollection<QMF_GUID, TypePtr>;
extern template class CValueCollection<QMF_GUID, TypePtr>;

}  // namespace Tavix::QMF::Collections

namespace Tavix::QMF {
extern template class CMapEnumerator<QMF_GUID, Collections::TypePtr>;
extern template class CKeyEnumerator<QMF_GUID, Collections::TypePtr>;
extern template class CValueEnumerator<QMF_GUID, Collections::TypePtr>;
}  // namespace Tavix::QMF
