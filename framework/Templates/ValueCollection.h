// CValueCollection: the read-only view of a map's values, in ascending key order, with its
// template base CValueCollectionTemplate.
//
//   CQMFPtr<ICollection<CQMFPtr<IType>>> types = map.GetValues();
//   bool registered = types->Contains(type);  // the same object, not an equal one
#pragma once

#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/IType.h"
#include "framework/Templates/CompanionType.h"
#include "framework/Templates/MapEntries.h"
#include "framework/Templates/MapViewTemplate.h"
#include "framework/Templates/ValueEnumerator.h"

namespace Tavix::QMF::Collections {

namespace detail {
/// The part of an entry the values view shows: the value of an entry, compared by object and copied
/// by clone for smart pointers.
template <class K, class V>
struct ValueProjection {
  using Element = V;
  static constexpr const char* kTemplateName = "Tavix::QMF::Collections::CValueCollectionTemplate";
  static const Element& Of(const typename MapEntries<K, V>::value_type& entry) {
    return entry.second;
  }
};
}  // namespace detail

/// Adds GetEnumerator to the shared view: a new CValueEnumerator over the view's target map.
template <class K, class V>
class CValueCollectionTemplate : public CMapViewTemplate<K, V, detail::ValueProjection<K, V>> {
  using View = CMapViewTemplate<K, V, detail::ValueProjection<K, V>>;

 public:
  /// A new enumerator holding the only reference. It does not keep the map alive either.
  CQMFPtr<IEnumerator<V>> GetEnumerator() const override {
    const CQMFPtr<IObject> enumerator(new CValueEnumerator<K, V>(this->GetTarget()));
    return CQMFPtr<IEnumerator<V>>(enumerator);
  }

  ~CValueCollectionTemplate() override = default;

 protected:
  CValueCollectionTemplate() = default;
  explicit CValueCollectionTemplate(const MapEntriesTarget<K, V>& target) : View(target) {}
  CValueCollectionTemplate(const CValueCollectionTemplate& other)
      : IObject(other), IEnumerable<V>(other), ICollection<V>(other), View(other) {}
};

/// A framework object over the entries of a map, which it neither owns nor keeps alive. Built
/// with auto-delete on (CQMF(true)): the last Release destroys it, and nobody calls
/// EnableAutoDelete for it.
template <class K, class V>
class CValueCollection : public CQMF, public CValueCollectionTemplate<K, V> {
 public:
  /// A view without a map, as its type record creates it: it shows its own, empty, entries.
  CValueCollection() : CQMF(_Bool(true)) {}
  explicit CValueCollection(const MapEntriesTarget<K, V>& target)
      : CQMF(_Bool(true)), CValueCollectionTemplate<K, V>(target) {}
  /// A view of the same target with empty entries of its own.
  CValueCollection(const CValueCollection& other)
      : IObject(other),
        IEnumerable<V>(other),
        ICollection<V>(other),
        CQMF(other),
        CValueCollectionTemplate<K, V>(other) {}
  CValueCollection& operator=(const CValueCollection&) = delete;
  ~CValueCollection() override = default;

  /// {832C9369-2670-4404-8DB4-984371B4CC76}
  static QMF_GUID ClassId() {
    return QMF_GUID(0x832C9369, 0x2670, 0x4404, 0x8D, 0xB4, 0x98, 0x43, 0x71, 0xB4, 0xCC, 0x76);
  }
  /// A fresh record on every call: "ValueCollection<K, V>", library "Tavix.QMF", no module, no
  /// version.
  static CQMFPtr<IType> GetStaticType() {
    return detail::MakeCompanionType<K, V>("ValueCollection<", ClassId(), &CreateObject);
  }
  static CQMFPtr<IObject> CreateObject() { return CQMFPtr<IObject>(new CValueCollection()); }

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CValueCollection(*this)); }
  CQMFPtr<IType> GetType() const override { return GetStaticType(); }
};

}  // namespace Tavix::QMF::Collections
