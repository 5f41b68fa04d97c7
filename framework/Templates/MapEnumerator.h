// CMapEnumerator: the enumerator over the map's (key, value) pairs, in ascending key order, with
// its template base CMapEnumeratorTemplate.
//
//   CQMFPtr<IEnumerator<std::pair<QMF_GUID, CQMFPtr<IType>>>> pairs = map.GetEnumerator();
//   while (pairs->MoveNext()) Print(pairs->GetCurrent().first);
#pragma once

#include <memory>
#include <utility>

#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/IType.h"
#include "framework/Templates/CompanionType.h"
#include "framework/Templates/EnumeratorTemplate.h"
#include "framework/Templates/MapCursor.h"
#include "framework/Templates/MapEntries.h"

namespace Tavix::QMF {

/// Adds GetCurrent to the shared walk: the pair of a copy of the key and a new reference to the
/// value.
template <class K, class V>
class CMapEnumeratorTemplate
    : public CEnumeratorTemplate<std::pair<K, V>, Collections::detail::MapCursor<K, V>> {
  using Cursor = Collections::detail::MapCursor<K, V>;
  using Walk = CEnumeratorTemplate<std::pair<K, V>, Cursor>;

 public:
  std::pair<K, V> GetCurrent() const override {
    std::shared_ptr<const typename Cursor::Entries> hold;
    const typename Cursor::Entry& entry =
        this->CurrentEntry(hold, "Tavix::QMF::CMapEnumeratorTemplate");
    return std::pair<K, V>(entry.first, entry.second);
  }

  ~CMapEnumeratorTemplate() override = default;

 protected:
  CMapEnumeratorTemplate() = default;
  explicit CMapEnumeratorTemplate(const Collections::MapEntriesTarget<K, V>& target)
      : Walk(Cursor::First(target)) {}
  CMapEnumeratorTemplate(const CMapEnumeratorTemplate& other)
      : IObject(other), Collections::IEnumerator<std::pair<K, V>>(other), Walk(other) {}
};

/// A framework object over the entries of a map, which it neither owns nor keeps alive (see
/// MapCursor for what it does when entries are removed or the map goes). Built with auto-delete
/// on (CQMF(true)): the last Release destroys it, and nobody calls EnableAutoDelete for it.
template <class K, class V>
class CMapEnumerator : public CQMF, public CMapEnumeratorTemplate<K, V> {
 public:
  /// An enumerator without a target map, as its type record creates it: an empty walk.
  CMapEnumerator() : CQMF(_Bool(true)) {}
  /// Starts on the first entry of `target`, before the first element.
  explicit CMapEnumerator(const Collections::MapEntriesTarget<K, V>& target)
      : CQMF(_Bool(true)), CMapEnumeratorTemplate<K, V>(target) {}
  /// Same target and the same positions; the two then move independently.
  CMapEnumerator(const CMapEnumerator& other)
      : IObject(other),
        Collections::IEnumerator<std::pair<K, V>>(other),
        CQMF(other),
        CMapEnumeratorTemplate<K, V>(other) {}
  CMapEnumerator& operator=(const CMapEnumerator&) = delete;
  ~CMapEnumerator() override = default;

  /// {3AC00D75-8E88-4B20-A242-83B79033C724}
  static QMF_GUID ClassId() {
    return QMF_GUID(0x3AC00D75, 0x8E88, 0x4B20, 0xA2, 0x42, 0x83, 0xB7, 0x90, 0x33, 0xC7, 0x24);
  }
  /// A fresh record on every call: "MapEnumerator<K, V>", library "Tavix.QMF", no module, no
  /// version.
  static CQMFPtr<IType> GetStaticType() {
    return Collections::detail::MakeCompanionType<K, V>("MapEnumerator<", ClassId(), &CreateObject);
  }
  static CQMFPtr<IObject> CreateObject() { return CQMFPtr<IObject>(new CMapEnumerator()); }

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CMapEnumerator(*this)); }
  CQMFPtr<IType> GetType() const override { return GetStaticType(); }
};

}  // namespace Tavix::QMF
