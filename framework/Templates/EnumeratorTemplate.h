// CEnumeratorTemplate: the walk shared by the map's enumerators, over a cursor into the entries.
#pragma once

#include <memory>
#include <string>

#include "Tavix/QMF/Collections.h"
#include "framework/Templates/MapFailures.h"
#include "framework/Templates/MapTexts.h"

namespace Tavix::QMF {

/// IEnumerator<T> less GetCurrent, which the enumerator of each element kind adds. State: the
/// position of the first entry (taken at creation), the current position, and whether the walk
/// stands before the first element. The end is the cursor's own end, the same for every
/// position. A new or reset enumerator stands on the first entry with the before-first flag set,
/// so the first MoveNext lands there without moving.
template <class T, class Cursor>
class CEnumeratorTemplate : public virtual Collections::IEnumerator<T> {
 public:
  _Bool HasNext() const override {
    if (m_current.AtEnd()) return false;
    return m_beforeFirst ? !m_current.Settled().AtEnd() : !m_current.Next().AtEnd();
  }

  _Bool MoveNext() override {
    if (m_beforeFirst) {
      m_beforeFirst = false;
      m_current = m_current.Settled();
    } else {
      m_current = m_current.Next();
    }
    return !m_current.AtEnd();
  }

  void Reset() override {
    m_beforeFirst = true;
    m_current = m_begin;
  }

  ~CEnumeratorTemplate() override = default;

 protected:
  /// An enumerator without a target map: an empty walk.
  CEnumeratorTemplate() : m_begin(), m_current(), m_beforeFirst(true) {}
  explicit CEnumeratorTemplate(const Cursor& begin)
      : m_begin(begin), m_current(begin), m_beforeFirst(true) {}
  CEnumeratorTemplate(const CEnumeratorTemplate& other)
      : IObject(other),
        Collections::IEnumerator<T>(other),
        m_begin(other.m_begin),
        m_current(other.m_current),
        m_beforeFirst(other.m_beforeFirst) {}
  CEnumeratorTemplate& operator=(const CEnumeratorTemplate&) = delete;

  /// The current entry while `hold` keeps the entries alive. At the end, on a removed entry and
  /// after the map has gone there is nothing to read: throws "Tavix.QMF.Exception.InvalidOperation"
  /// naming GetCurrent of `templateName`.
  const typename Cursor::Entry& CurrentEntry(std::shared_ptr<const typename Cursor::Entries>& hold,
                                             const char* templateName) const {
    const typename Cursor::Entry* entry = m_current.Find(hold);
    if (entry == nullptr) {
      Collections::detail::ThrowMapFailure(
          __FILE__, __LINE__,
          Collections::MapFunctionName<typename Cursor::Key, typename Cursor::Value>(templateName,
                                                                                     "GetCurrent"),
          Collections::detail::kInvalidOperationId,
          m_current.AtEnd() ? "the enumerator stands after the last element"
                            : "the current element is no longer in the map");
    }
    return *entry;
  }

 private:
  Cursor m_begin;
  Cursor m_current;
  bool m_beforeFirst;
};

}  // namespace Tavix::QMF
