// CKeyEnumerator: the enumerator over the keys of a map, in ascending key order, with its
// template base CKeyEnumeratorTemplate.
//
//   CQMFPtr<IEnumerator<QMF_GUID>> keys = map.GetKeys()->GetEnumerator();
//   while (keys->MoveNext()) Print(keys->GetCurrent());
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

/// Adds GetCurrent to the shared walk: a copy of the key.
template <class K, class V>
class CKeyEnumeratorTemplate : public CEnumeratorTemplate<K, Collections::detail::MapCursor<K, V>> {
  using Cursor = Collections::detail::MapCursor<K, V>;
  using Walk = CEnumeratorTemplate<K, Cursor>;

 public:
  K GetCurrent() const override {
    std::shared_ptr<const typename Cursor::Entries> hold;
    const typename Cursor::Entry& entry =
        this->CurrentEntry(hold, "Tavix::QMF::CKeyEnumeratorTemplate");
    return entry.first;
  }

  ~CKeyEnumeratorTemplate() override = default;

 protected:
  CKeyEnumeratorTemplate() = default;
  explicit CKeyEnumeratorTemplate(const Collections::MapEntriesTarget<K, V>& target)
      : Walk(Cursor::First(target)) {}
  CKeyEnumeratorTemplate(const CKeyEnumeratorTemplate& other)
      : IObject(other), Collections::IEnumerator<K>(other), Walk(other) {}
};

/// A framework object over the entries of a map, which it neither owns nor keeps alive (see
/// MapCursor for what it does when entries are removed or the map goes). Built with auto-delete
/// on (CQMF(true)): the last Release destroys it, and nobody calls EnableAutoDelete for it.
template <class K, class V>
class CKeyEnumerator : public CQMF, public CKeyEnumeratorTemplate<K, V> {
 public:
  /// An enumerator without a target map, as its type record creates it: an empty walk.
  CKeyEnumerator() : CQMF(_Bool(true)) {}
  /// Starts on the first entry of `target`, before the first element.
  explicit CKeyEnumerator(const Collections::MapEntriesTarget<K, V>& target)
      : CQMF(_Bool(true)), CKeyEnumeratorTemplate<K, V>(target) {}
  /// Same target and the same positions; the two then move independently.
  CKeyEnumerator(const CKeyEnumerator& other)
      : IObject(other),
        Collections::IEnumerator<K>(other),
        CQMF(other),
        CKeyEnumeratorTemplate<K, V>(other) {}
  CKeyEnumerator& operator=(const CKeyEnumerator&) = delete;
  ~CKeyEnumerator() override = default;

  /// {3AC00D76-8E88-4B20-A242-83B79033C724}
  static QMF_GUID ClassId() {
    return QMF_GUID(0x3AC00D76, 0x8E88, 0x4B20, 0xA2, 0x42, 0x83, 0xB7, 0x90, 0x33, 0xC7, 0x24);
  }
  /// A fresh record on every call: "KeyEnumerator<K, V>", library "Tavix.QMF", no module, no
  /// version.
  static CQMFPtr<IType> GetStaticType() {
    return Collections::detail::MakeCompanionType<K, V>("KeyEnumerator<", ClassId(), &CreateObject);
  }
  static CQMFPtr<IObject> CreateObject() { return CQMFPtr<IObject>(new CKeyEnumerator()); }

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CKeyEnumerator(*this)); }
  CQMFPtr<IType> GetType() const override { return GetStaticType(); }
};

}  // namespace Tavix::QMF
