// CKeyCollection: the read-only view of a map's keys, in ascending key order, with its
// template base CKeyCollectionTemplate.
//
//   CQMFPtr<ICollection<QMF_GUID>> keys = map.GetKeys();
//   std::vector<QMF_GUID> ids(keys->GetCount());
//   keys->CopyTo(ids, 0);
#pragma once

#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/IType.h"
#include "framework/Templates/CompanionType.h"
#include "framework/Templates/KeyEnumerator.h"
#include "framework/Templates/MapEntries.h"
#include "framework/Templates/MapViewTemplate.h"

namespace Tavix::QMF::Collections {

namespace detail {
/// The part of an entry the keys view shows: the key of an entry, compared under operator== and
/// copied as it is.
template <class K, class V>
struct KeyProjection {
  using Element = K;
  static constexpr const char* kTemplateName = "Tavix::QMF::Collections::CKeyCollectionTemplate";
  static const Element& Of(const typename MapEntries<K, V>::value_type& entry) {
    return entry.first;
  }
};
}  // namespace detail

/// Adds GetEnumerator to the shared view: a new CKeyEnumerator over the view's target map.
template <class K, class V>
class CKeyCollectionTemplate : public CMapViewTemplate<K, V, detail::KeyProjection<K, V>> {
  using View = CMapViewTemplate<K, V, detail::KeyProjection<K, V>>;

 public:
  /// A new enumerator holding the only reference. It does not keep the map alive either.
  CQMFPtr<IEnumerator<K>> GetEnumerator() const override {
    const CQMFPtr<IObject> enumerator(new CKeyEnumerator<K, V>(this->GetTarget()));
    return CQMFPtr<IEnumerator<K>>(enumerator);
  }

  ~CKeyCollectionTemplate() override = default;

 protected:
  CKeyCollectionTemplate() = default;
  explicit CKeyCollectionTemplate(const MapEntriesTarget<K, V>& target) : View(target) {}
  CKeyCollectionTemplate(const CKeyCollectionTemplate& other)
      : IObject(other), IEnumerable<K>(other), ICollection<K>(other), View(other) {}
};

/// A framework object over the entries of a map, which it neither owns nor keeps alive. Built
/// with auto-delete on (CQMF(true)): the last Release destroys it, and nobody calls
/// EnableAutoDelete for it.
template <class K, class V>
class CKeyCollection : public CQMF, public CKeyCollectionTemplate<K, V> {
 public:
  /// A view without a map, as its type record creates it: it shows its own, empty, entries.
  CKeyCollection() : CQMF(_Bool(true)) {}
  explicit CKeyCollection(const MapEntriesTarget<K, V>& target)
      : CQMF(_Bool(true)), CKeyCollectionTemplate<K, V>(target) {}
  /// A view of the same target with empty entries of its own.
  CKeyCollection(const CKeyCollection& other)
      : IObject(other),
        IEnumerable<K>(other),
        ICollection<K>(other),
        CQMF(other),
        CKeyCollectionTemplate<K, V>(other) {}
  CKeyCollection& operator=(const CKeyCollection&) = delete;
  ~CKeyCollection() override = default;

  /// {832C9368-2670-4404-8DB4-984371B4CC76}
  static QMF_GUID ClassId() {
    return QMF_GUID(0x832C9368, 0x2670, 0x4404, 0x8D, 0xB4, 0x98, 0x43, 0x71, 0xB4, 0xCC, 0x76);
  }
  /// A fresh record on every call: "KeyCollection<K, V>", library "Tavix.QMF", no module, no
  /// version.
  static CQMFPtr<IType> GetStaticType() {
    return detail::MakeCompanionType<K, V>("KeyCollection<", ClassId(), &CreateObject);
  }
  static CQMFPtr<IObject> CreateObject() { return CQMFPtr<IObject>(new CKeyCollection()); }

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CKeyCollection(*this)); }
  CQMFPtr<IType> GetType() const override { return GetStaticType(); }
};

}  // namespace Tavix::QMF::Collections
