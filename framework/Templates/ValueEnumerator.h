// CValueEnumerator: the enumerator over the values of a map, in ascending key order, with its
// template base CValueEnumeratorTemplate.
//
//   CQMFPtr<IEnumerator<CQMFPtr<IType>>> types = map.GetValues()->GetEnumerator();
//   while (types->MoveNext()) Print(types->GetCurrent()->GetFullName());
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

/// Adds GetCurrent to the shared walk: a new reference to the value (null when null is stored).
template <class K, class V>
class CValueEnumeratorTemplate
    : public CEnumeratorTemplate<V, Collections::detail::MapCursor<K, V>> {
  using Cursor = Collections::detail::MapCursor<K, V>;
  using Walk = CEnumeratorTemplate<V, Cursor>;

 public:
  V GetCurrent() const override {
    std::shared_ptr<const typename Cursor::Entries> hold;
    const typename Cursor::Entry& entry =
        this->CurrentEntry(hold, "Tavix::QMF::CValueEnumeratorTemplate");
    return entry.second;
  }

  ~CValueEnumeratorTemplate() override = default;

 protected:
  CValueEnumeratorTemplate() = default;
  explicit CValueEnumeratorTemplate(const Collections::MapEntriesTarget<K, V>& target)
      : Walk(Cursor::First(target)) {}
  CValueEnumeratorTemplate(const CValueEnumeratorTemplate& other)
      : IObject(other), Collections::IEnumerator<V>(other), Walk(other) {}
};

/// A framework object over the entries of a map, which it neither owns nor keeps alive (see
/// MapCursor for what it does when entries are removed or the map goes). Built with auto-delete
/// on (CQMF(true)): the last Release destroys it, and nobody calls EnableAutoDelete for it.
template <class K, class V>
class CValueEnumerator : public CQMF, public CValueEnumeratorTemplate<K, V> {
 public:
  /// An enumerator without a target map, as its type record creates it: an empty walk.
  CValueEnumerator() : CQMF(_Bool(true)) {}
  /// Starts on the first entry of `target`, before the first element.
  explicit CValueEnumerator(const Collections::MapEntriesTarget<K, V>& target)
      : CQMF(_Bool(true)), CValueEnumeratorTemplate<K, V>(target) {}
  /// Same target and the same positions; the two then move independently.
  CValueEnumerator(const CValueEnumerator& other)
      : IObject(other),
        Collections::IEnumerator<V>(other),
        CQMF(other),
        CValueEnumeratorTemplate<K, V>(other) {}
  CValueEnumerator& operator=(const CValueEnumerator&) = delete;
  ~CValueEnumerator() override = default;

  /// {3AC00D77-8E88-4B20-A242-83B79033C724}
  static QMF_GUID ClassId() {
    return QMF_GUID(0x3AC00D77, 0x8E88, 0x4B20, 0xA2, 0x42, 0x83, 0xB7, 0x90, 0x33, 0xC7, 0x24);
  }
  /// A fresh record on every call: "ValueEnumerator<K, V>", library "Tavix.QMF", no module, no
  /// version.
  static CQMFPtr<IType> GetStaticType() {
    return Collections::detail::MakeCompanionType<K, V>("ValueEnumerator<", ClassId(),
                                                        &CreateObject);
  }
  static CQMFPtr<IObject> CreateObject() { return CQMFPtr<IObject>(new CValueEnumerator()); }

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CValueEnumerator(*this)); }
  CQMFPtr<IType> GetType() const override { return GetStaticType(); }
};

}  // namespace Tavix::QMF
