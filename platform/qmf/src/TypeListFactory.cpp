// The framework's class factory over a list of type records, with its map views and enumerators.
#include "Tavix/QMF/TypeListFactory.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BuiltinTypes.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/IException.h"

namespace Tavix::QMF::detail {

using Collections::GuidTypePair;
using Collections::TypePtr;
using TypeEntries = std::map<QMF_GUID, TypePtr>;

namespace {

// Class identifiers of the factory and its companions, generated once for this framework.
QMF_GUID TypeListFactoryClassId() {
  return QMF_GUID(0xF71BE35E, 0x52E1, 0x49D8, 0xA8, 0x54, 0x88, 0x60, 0xD4, 0x22, 0xEF, 0x62);
}
QMF_GUID PairEnumeratorClassId() {
  return QMF_GUID(0x96722FB2, 0x9F9C, 0x430C, 0xBF, 0xCC, 0x65, 0xCC, 0x29, 0x97, 0xB4, 0x97);
}
QMF_GUID KeyEnumeratorClassId() {
  return QMF_GUID(0x73C34AD3, 0x6D56, 0x4F8E, 0x9A, 0x52, 0x40, 0x7F, 0x58, 0xA7, 0x5A, 0xE7);
}
QMF_GUID ValueEnumeratorClassId() {
  return QMF_GUID(0xAFD0F88C, 0x5013, 0x4DF6, 0x86, 0x9A, 0x55, 0xAC, 0x22, 0x7F, 0xDB, 0xC5);
}
QMF_GUID KeyViewClassId() {
  return QMF_GUID(0xA5F76945, 0xBC5F, 0x4DEE, 0xB2, 0xA6, 0xF5, 0xF0, 0x22, 0x5B, 0x40, 0xBF);
}
QMF_GUID ValueViewClassId() {
  return QMF_GUID(0xB2569C38, 0x8D02, 0x46A9, 0xB5, 0x72, 0x7D, 0x4E, 0x3F, 0x81, 0xE0, 0x60);
}

/// Stored values are equal when both are null or both are the same object: type records are not
/// comparable, and two records that look alike may still create different objects.
bool SameValue(const TypePtr& a, const TypePtr& b) { return a.IsSameObject(b); }

// The caller passes its own line, since __LINE__ expanded here would name this helper instead.
// Being [[noreturn]] lets a function that returns a value, such as CMapView::Remove, end with this
// call and no return statement.
[[noreturn]] void ThrowReadOnly(int line, const char* function) {
  throw Exception::Create("QMF", __FILE__, line, function, "MutatingReadOnlyCollection");
}

// The key is written out as text for the exception, so a failed lookup shows which identifier was
// asked for.
[[noreturn]] void ThrowKeyNotFound(int line, const char* function, const QMF_GUID& key) {
  ThrowFrameworkException(__FILE__, line, function, "KeyNotFound", GuidToString(key));
}

}  // namespace

// How each kind of element is read from an entry and matched against one, and the names and
// identifiers of the enumerator and view over that kind.
struct PairElement {
  using Type = GuidTypePair;
  // There is no view name or identifier here, unlike in the other two kinds: the factory itself is
  // the collection of pairs, so only CSnapshotEnumerator and CopyEntries use this kind.
  static constexpr const char* kEnumeratorName = "Tavix.QMF.Collections.TypeMapEnumerator";
  static QMF_GUID EnumeratorId() { return PairEnumeratorClassId(); }
  static Type From(const TypeEntries::value_type& entry) { return {entry.first, entry.second}; }
  // Both halves must agree. An entry whose record was replaced under the same key no longer
  // matches a pair that holds the old record.
  static bool Matches(const TypeEntries::value_type& entry, const Type& item) {
    return entry.first == item.first && SameValue(entry.second, item.second);
  }
};

// Serves both the enumerator and the view templates, which reach the map's entries only through
// these static members. A new kind of element needs the same set of names.
struct KeyElement {
  using Type = QMF_GUID;
  static constexpr const char* kEnumeratorName = "Tavix.QMF.Collections.TypeMapKeyEnumerator";
  static constexpr const char* kViewName = "Tavix.QMF.Collections.TypeMapKeyCollection";
  static QMF_GUID EnumeratorId() { return KeyEnumeratorClassId(); }
  static QMF_GUID ViewId() { return KeyViewClassId(); }
  static Type From(const TypeEntries::value_type& entry) { return entry.first; }
  static bool Matches(const TypeEntries::value_type& entry, const Type& item) {
    return entry.first == item;
  }
};

struct ValueElement {
  using Type = TypePtr;
  static constexpr const char* kEnumeratorName = "Tavix.QMF.Collections.TypeMapValueEnumerator";
  static constexpr const char* kViewName = "Tavix.QMF.Collections.TypeMapValueCollection";
  static QMF_GUID EnumeratorId() { return ValueEnumeratorClassId(); }
  static QMF_GUID ViewId() { return ValueViewClassId(); }
  static Type From(const TypeEntries::value_type& entry) { return entry.second; }
  // A null item matches an entry that stores a null record, which SetItem and Add can put into the
  // map.
  static bool Matches(const TypeEntries::value_type& entry, const Type& item) {
    return SameValue(entry.second, item);
  }
};

/// Writes element index + i of `destination` from the i-th entry, in key order; refuses, writing
/// nothing, when the destination is too short or the index negative.
template <class Element>
void CopyEntries(const TypeEntries& entries, std::vector<typename Element::Type>& destination,
                 std::int32_t index, const char* function) {
  // The sign is tested first because a negative index would wrap in the cast: -1 becomes the
  // largest size_t, and adding one entry gives 0, which would pass the size test. With 3 entries
  // and a vector of 5, index 2 fits exactly (2 + 3 = 5) and index 3 is refused. An empty map may
  // be copied at an index equal to the vector's size.
  if (index < 0 || destination.size() < static_cast<std::size_t>(index) + entries.size()) {
    ThrowFrameworkException(__FILE__, __LINE__, function, "Tavix.QMF.Exception.IndexOutOfRange",
                            "index " + std::to_string(index) + " and " +
                                std::to_string(entries.size()) + " elements for a vector of " +
                                std::to_string(destination.size()));
  }
  // The vector is never resized here: the loop assigns over existing elements, and those before
  // index or after the last entry keep their values.
  std::size_t at = static_cast<std::size_t>(index);
  for (const auto& entry : entries) destination[at++] = Element::From(entry);
}

/// An enumerator over a copy of the entries, taken when it is made: changes of the map after
/// that are not seen and cannot invalidate it. The copy holds a reference to every record.
template <class Element>
class CSnapshotEnumerator final : public CQMF,
                                  public virtual Collections::IEnumerator<typename Element::Type> {
  using T = typename Element::Type;

 public:
  explicit CSnapshotEnumerator(const TypeEntries& entries) : CQMF(_Bool(true)) {
    m_items.reserve(entries.size());
    // The map is walked in key order, so enumeration follows the order of the identifiers and not
    // the order in which types were added.
    for (const auto& entry : entries) m_items.push_back(Element::From(entry));
  }
  // Copies the position and the started flag along with the items, which Clone relies on. The item
  // vector is duplicated, but the records it points to are shared.
  CSnapshotEnumerator(const CSnapshotEnumerator& other) = default;

  /// The clone continues from the same position, independently.
  CQMFPtr<IObject> Clone() const override {
    return CQMFPtr<IObject>(new CSnapshotEnumerator(*this));
  }
  CQMFPtr<IType> GetType() const override {
    return MakeFrameworkType(Element::kEnumeratorName, Element::EnumeratorId());
  }

  T GetCurrent() const override {
    // Two states have no current element: before the first MoveNext and after the last element. An
    // empty enumerator goes straight from the first to the second, since position 0 is already not
    // below size 0.
    if (!m_started || m_position >= m_items.size()) {
      ThrowFrameworkException(
          __FILE__, __LINE__, "Tavix::QMF::detail::CSnapshotEnumerator::GetCurrent",
          "Tavix.QMF.Exception.InvalidOperation",
          m_started ? "the enumerator is past the last element" : "MoveNext has not been called");
    }
    return m_items[m_position];
  }
  // Looks ahead without moving. Before the start the next element is the first one, so any item
  // will do; afterwards it is position + 1. With 3 items, position 1 gives true (2 < 3) and
  // position 2 gives false.
  _Bool HasNext() const override {
    return m_started ? m_position + 1 < m_items.size() : !m_items.empty();
  }
  // The first call only settles on element 0, and later calls advance. The position stops at the
  // size, so further calls keep returning false: with 2 items the results are true, true, false,
  // false at positions 0, 1, 2, 2.
  _Bool MoveNext() override {
    if (!m_started) {
      m_started = true;
      m_position = 0;
    } else if (m_position < m_items.size()) {
      ++m_position;
    }
    return m_position < m_items.size();
  }
  // Goes back to before the first element of the same copy. The map is not read again, so a fresh
  // picture needs a new enumerator.
  void Reset() override {
    m_started = false;
    m_position = 0;
  }

 private:
  std::vector<T> m_items;
  // Has a meaning only once m_started is set, and then runs from 0 to m_items.size(), where the
  // size itself means past the end.
  std::size_t m_position = 0;
  bool m_started = false;
};

/// A read-only view of the keys or the values of a factory's map. It holds a reference to the
/// factory, so the entries it reads stay alive, and reads them afresh on every call.
template <class Element>
class CMapView final : public CQMF,
                       public virtual Collections::ICollection<typename Element::Type> {
  using T = typename Element::Type;

 public:
  // `entries` must be the map inside `owner`: the reference to the owner is the only thing that
  // keeps the plain pointer to the map valid.
  CMapView(CQMFPtr<const IObject> owner, const TypeEntries& entries)
      : CQMF(_Bool(true)), m_owner(std::move(owner)), m_entries(&entries) {}
  // The copy points to the same map and holds the same owner, so a cloned view is a second window
  // on the live entries and not a frozen copy of them.
  CMapView(const CMapView& other) = default;

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CMapView(*this)); }
  CQMFPtr<IType> GetType() const override {
    return MakeFrameworkType(Element::kViewName, Element::ViewId());
  }

  // The view is live but its enumerator is not: entries added after this call show up in GetCount
  // and Contains, but not in the enumerator returned here.
  CQMFPtr<Collections::IEnumerator<T>> GetEnumerator() const override {
    return CQMFPtr<Collections::IEnumerator<T>>(new CSnapshotEnumerator<Element>(*m_entries));
  }
  std::uint32_t GetCount() const override { return static_cast<std::uint32_t>(m_entries->size()); }
  _Bool IsReadOnly() const override { return true; }
  void Add(const T&) override { ThrowReadOnly(__LINE__, "Tavix::QMF::detail::CMapView::Add"); }
  void Clear() override { ThrowReadOnly(__LINE__, "Tavix::QMF::detail::CMapView::Clear"); }
  // A linear scan for keys as well, because Matches is all that both kinds of view have in common.
  // ContainsKey of the factory finds a key through the map's own search.
  _Bool Contains(const T& item) const override {
    for (const auto& entry : *m_entries) {
      if (Element::Matches(entry, item)) return true;
    }
    return false;
  }
  void CopyTo(std::vector<T>& destination, std::int32_t index) const override {
    CopyEntries<Element>(*m_entries, destination, index, "Tavix::QMF::detail::CMapView::CopyTo");
  }
  _Bool Remove(const T&) override {
    ThrowReadOnly(__LINE__, "Tavix::QMF::detail::CMapView::Remove");
  }

 private:
  // Never read; it is held only so that the factory, and with it the map behind m_entries, lives
  // as long as the view.
  CQMFPtr<const IObject> m_owner;
  const TypeEntries* m_entries;
};

/// Parts of a qualified type name "FullName[, Library[, Version=x]]", spaces removed.
struct QualifiedName {
  std::string typeName;
  std::string library;  // empty: any library
  std::string version;  // empty: any version
};

// "A.B, Lib, Version=1.0" gives type name "A.B", library "Lib" and version "1.0". "A.B,
// Version=1.0" leaves the library empty, because a part is tested for the version key before its
// position is considered. Empty text gives an empty type name.
QualifiedName ParseQualifiedName(const std::string& text) {
  static constexpr std::string_view kVersionKey = "Version=";
  std::string compact;
  compact.reserve(text.size());
  for (const char c : text) {
    // Only the space character is dropped, inside names as well as around commas; tabs and other
    // white space stay part of the name.
    if (c != ' ') compact.push_back(c);
  }
  QualifiedName name;
  std::size_t partIndex = 0;
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = compact.find(',', begin);
    // After a trailing comma, begin equals the length of the text, for which substr returns an
    // empty string and does not throw. "A.B," therefore means any library.
    const std::string part =
        compact.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    if (partIndex == 0) {
      name.typeName = part;
    } else if (part.compare(0, kVersionKey.size(), kVersionKey) == 0) {
      // The first version that is not empty wins; later ones are ignored.
      if (name.version.empty()) name.version = part.substr(kVersionKey.size());
    } else if (partIndex == 1) {
      // Only the second part can name the library. A later part without the version key is
      // dropped.
      name.library = part;
    }
    if (comma == std::string::npos) break;
    begin = comma + 1;
    ++partIndex;
  }
  return name;
}

/// The factory and its map in one object. Records are immutable, so the map shares them with
/// the caller's list, with clones of the factory and with enumerators.
class CTypeListFactory final : public CQMF,
                               public virtual Factory::IObjectFactory,
                               public virtual Collections::IGuidToTypeMap {
 public:
  // Null elements are skipped, but two records with the same identifier make AddEntry throw, so no
  // factory is made from such a list. The exception names the public creation function, which is
  // what the caller used.
  explicit CTypeListFactory(const std::vector<TypePtr>& types) : CQMF(_Bool(true)) {
    for (const TypePtr& type : types) {
      if (type) AddEntry(type->GetGuid(), type, "Tavix::QMF::Factory::CreateTypeListFactory");
    }
  }
  // The clone gets a map of its own, so registering or removing types in one factory does not show
  // in the other. Views made earlier stay with the factory that made them.
  CTypeListFactory(const CTypeListFactory& other) = default;

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CTypeListFactory(*this)); }
  CQMFPtr<IType> GetType() const override {
    return MakeFrameworkType("Tavix.QMF.Factory.TypeListFactory", TypeListFactoryClassId());
  }

  // IObjectFactory

  void RegisterType(CQMFPtr<IType> type) override {
    // Assignment through operator[] replaces a record already registered under this identifier,
    // where Add would throw. A null type is ignored, since it has no identifier to file it under.
    if (type) m_entries[type->GetGuid()] = type;
  }
  CQMFPtr<IObject> CreateInstance(const std::string& qualifiedTypeName,
                                  const std::vector<CQMFPtr<IObject>>& args) const override {
    // An unknown name gives null here, while the overloads that take an identifier throw
    // KeyNotFound for an unknown one. Callers must handle both ways of failing.
    const TypePtr type = FindType(qualifiedTypeName);
    return type ? type->CreateObject(args) : nullptr;
  }
  CQMFPtr<IObject> CreateInstance(const std::string& qualifiedTypeName) const override {
    const TypePtr type = FindType(qualifiedTypeName);
    return type ? type->CreateObject() : nullptr;
  }
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const std::string& version,
                                  const std::vector<CQMFPtr<IObject>>& args) const override {
    // Passing __LINE__ lets the exception tell the CreateInstance overloads apart, as they share
    // one function name.
    const TypePtr type = RequireType(__LINE__, id);
    // The null test covers a key stored with a null record, which RequireType lets through. A
    // record of another version also gives null and does not throw.
    return type && type->GetVersion() == version ? type->CreateObject(args) : nullptr;
  }
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id,
                                  const std::vector<CQMFPtr<IObject>>& args) const override {
    const TypePtr type = RequireType(__LINE__, id);
    return type ? type->CreateObject(args) : nullptr;
  }
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const std::string& version) const override {
    const TypePtr type = RequireType(__LINE__, id);
    return type && type->GetVersion() == version ? type->CreateObject() : nullptr;
  }
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id) const override {
    const TypePtr type = RequireType(__LINE__, id);
    return type ? type->CreateObject() : nullptr;
  }

  // The map is keyed by identifier, so a name needs a scan. Where several records fit, the one
  // with the lowest key is returned; giving the library or the version narrows the choice.
  CQMFPtr<IType> FindType(const std::string& qualifiedTypeName) const override {
    const QualifiedName name = ParseQualifiedName(qualifiedTypeName);
    for (const auto& entry : m_entries) {
      const TypePtr& type = entry.second;
      if (!type || type->GetFullName() != name.typeName) continue;
      if (!name.library.empty() && type->GetLibraryName() != name.library) continue;
      if (!name.version.empty() && type->GetVersion() != name.version) continue;
      return type;
    }
    return nullptr;
  }
  CQMFPtr<IType> FindType(const QMF_GUID& id) const override { return Lookup(id); }
  CQMFPtr<IType> FindType(const QMF_GUID& id, const std::string& version) const override {
    // Null stands for three cases the caller cannot tell apart: an unknown identifier, a null
    // record and a different version.
    TypePtr type = Lookup(id);
    return type && type->GetVersion() == version ? type : nullptr;
  }
  CQMFPtr<IType> FindTypeBySecondaryGuid(const QMF_GUID& secondaryId) const override {
    // A scan rather than a second index: the map may change through IGuidToTypeMap, and a type
    // list holds a handful of records.
    for (const auto& entry : m_entries) {
      if (entry.second && entry.second->GetSecondaryGuid() == secondaryId) return entry.second;
    }
    return nullptr;
  }

  // IMap, ICollection, IEnumerable

  CQMFPtr<Collections::ICollection<QMF_GUID>> GetKeys() const override {
    // The view takes a reference to this factory, so it stays usable after the caller has let the
    // factory go. This relies on the factory being owned through CQMFPtr, as Clone and
    // CreateTypeListFactory arrange.
    return CQMFPtr<Collections::ICollection<QMF_GUID>>(
        new CMapView<KeyElement>(CQMFPtr<const IObject>(this), m_entries));
  }
  CQMFPtr<Collections::ICollection<TypePtr>> GetValues() const override {
    return CQMFPtr<Collections::ICollection<TypePtr>>(
        new CMapView<ValueElement>(CQMFPtr<const IObject>(this), m_entries));
  }
  // Throws only when the key is absent; a null record stored under the key is returned as null.
  // TryGetValue is the variant that does not throw.
  TypePtr GetItem(const QMF_GUID& key) const override {
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) {
      ThrowKeyNotFound(__LINE__, "Tavix::QMF::detail::CTypeListFactory::GetItem", key);
    }
    return it->second;
  }
  // Inserts or replaces. The key is not compared with the record's own identifier and the value
  // may be null, so lookups go by the key given here and readers of the map test records for null.
  void SetItem(const QMF_GUID& key, const TypePtr& value) override { m_entries[key] = value; }
  void Add(const QMF_GUID& key, const TypePtr& value) override {
    AddEntry(key, value, "Tavix::QMF::detail::CTypeListFactory::Add");
  }
  void Add(const GuidTypePair& item) override {
    AddEntry(item.first, item.second, "Tavix::QMF::detail::CTypeListFactory::Add");
  }
  _Bool ContainsKey(const QMF_GUID& key) const override { return m_entries.count(key) != 0; }
  _Bool ContainsValue(const TypePtr& value) const override {
    for (const auto& entry : m_entries) {
      if (SameValue(entry.second, value)) return true;
    }
    return false;
  }
  _Bool Remove(const QMF_GUID& key) override { return m_entries.erase(key) != 0; }
  // Removes the entry only while it still holds this very record, so a record that has since
  // replaced it under the same key is left in place.
  _Bool Remove(const GuidTypePair& item) override {
    const auto it = m_entries.find(item.first);
    if (it == m_entries.end() || !SameValue(it->second, item.second)) return false;
    m_entries.erase(it);
    return true;
  }
  // `value` is written only on success; when the key is absent it keeps what the caller had in it.
  _Bool TryGetValue(const QMF_GUID& key, TypePtr& value) const override {
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return false;
    value = it->second;
    return true;
  }
  std::uint32_t GetCount() const override { return static_cast<std::uint32_t>(m_entries.size()); }
  _Bool IsReadOnly() const override { return false; }
  // Existing key and value views are empty from now on, while enumerators already made keep their
  // copies and the records in them.
  void Clear() override { m_entries.clear(); }
  _Bool Contains(const GuidTypePair& item) const override {
    const auto it = m_entries.find(item.first);
    return it != m_entries.end() && PairElement::Matches(*it, item);
  }
  void CopyTo(std::vector<GuidTypePair>& destination, std::int32_t index) const override {
    CopyEntries<PairElement>(m_entries, destination, index,
                             "Tavix::QMF::detail::CTypeListFactory::CopyTo");
  }
  CQMFPtr<Collections::IEnumerator<GuidTypePair>> GetEnumerator() const override {
    return CQMFPtr<Collections::IEnumerator<GuidTypePair>>(
        new CSnapshotEnumerator<PairElement>(m_entries));
  }

 private:
  TypePtr Lookup(const QMF_GUID& id) const {
    const auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second : nullptr;
  }
  // Unlike Lookup, treats a missing key as an error. It can still return null, for a key stored
  // with a null record.
  TypePtr RequireType(int line, const QMF_GUID& id) const {
    const auto it = m_entries.find(id);
    if (it == m_entries.end()) {
      ThrowKeyNotFound(line, "Tavix::QMF::detail::CTypeListFactory::CreateInstance", id);
    }
    return it->second;
  }
  // emplace leaves an existing entry alone and reports false in `second`, so the map is unchanged
  // when this throws.
  void AddEntry(const QMF_GUID& key, const TypePtr& value, const char* function) {
    if (!m_entries.emplace(key, value).second) {
      ThrowFrameworkException(__FILE__, __LINE__, function, "ItemWithSameKeyAlreadyAdded",
                              GuidToString(key));
    }
  }

  // Ordered by identifier, which fixes the order of enumeration, of CopyTo and of the scans that
  // return the first match. Values may be null.
  TypeEntries m_entries;
};

}  // namespace Tavix::QMF::detail

namespace Tavix::QMF::Factory {

// The list is only read, and later changes to it do not reach the factory. An empty list is
// accepted; types can still be added with RegisterType or Add.
CQMFPtr<IObjectFactory> CreateTypeListFactory(const std::vector<CQMFPtr<IType>>& types) {
  return CQMFPtr<IObjectFactory>(new detail::CTypeListFactory(types));
}

}  // namespace Tavix::QMF::Factory
