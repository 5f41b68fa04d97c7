// CMapViewTemplate: the read-only view of one part of a map's entries (its keys or its values),
// shared by the key and the value view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Tavix/QMF/Collections.h"
#include "framework/Templates/MapEntries.h"
#include "framework/Templates/MapFailures.h"
#include "framework/Templates/MapTexts.h"
#include "framework/Templates/MapValueTraits.h"

namespace Tavix::QMF::Collections {

/// ICollection<Projection::Element> over the entries of a target map, less GetEnumerator, which
/// each view adds. `Projection` picks the part of an entry the view shows (Of), and names the view
/// template in failures (kTemplateName). The target is read afresh at every call, so the view
/// always shows the map's present contents; once the map has gone it shows an empty map (the
/// map's destructor removes every entry first). The view never changes the map: Add and Clear do
/// nothing, Remove answers false.
template <class K, class V, class Projection>
class CMapViewTemplate : public virtual ICollection<typename Projection::Element> {
 public:
  using Element = typename Projection::Element;
  using Entries = MapEntries<K, V>;
  using Target = MapEntriesTarget<K, V>;

  /// The value-identity flag of the element type: elements compare by value and copy as they
  /// are when set (keys), by object and by clone when not (smart-pointer values).
  static constexpr bool kValueIdentity = IsValueIdentity<Element>::value;

  std::uint32_t GetCount() const override {
    const std::shared_ptr<const Entries> entries = m_target.lock();
    return entries ? static_cast<std::uint32_t>(entries->size()) : 0U;
  }
  _Bool IsReadOnly() const override { return true; }
  void Add(const Element& /*item*/) override {}
  void Clear() override {}
  _Bool Remove(const Element& /*item*/) override { return false; }

  /// Whether an entry's part equals `item`, in ascending key order: keys under their operator==,
  /// smart pointers when they point to the same object (or are both null). IComparable is not
  /// consulted.
  _Bool Contains(const Element& item) const override {
    const std::shared_ptr<const Entries> entries = m_target.lock();
    if (!entries) return false;
    for (const auto& entry : *entries) {
      if (detail::ValuesEqual(Projection::Of(entry), item)) return true;
    }
    return false;
  }

  /// Overwrites destination[index + i] with a copy of the i-th entry's part (a clone for
  /// smart-pointer values). A range that does not fit the destination throws
  /// "Tavix.QMF.Exception.IndexOutOfRange" before anything is written; exceptions of Clone pass
  /// through.
  void CopyTo(std::vector<Element>& destination, std::int32_t index) const override {
    const std::shared_ptr<const Entries> entries = m_target.lock();
    const std::size_t count = entries ? entries->size() : 0;
    if (!detail::CopyRangeFits(index, count, destination.size())) {
      detail::ThrowCopyRangeFailure(__FILE__, __LINE__,
                                    MapFunctionName<K, V>(Projection::kTemplateName, "CopyTo"),
                                    index, count, destination.size());
    }
    if (!entries) return;
    auto slot = destination.begin() + index;
    for (const auto& entry : *entries) *slot++ = detail::CopyValue(Projection::Of(entry));
  }

  ~CMapViewTemplate() override = default;

 protected:
  /// A view without a map, as a type record creates it: it shows its own entries, which stay
  /// empty.
  CMapViewTemplate() : m_target(), m_ownEntries(std::make_shared<Entries>()) {
    m_target = m_ownEntries;
  }
  explicit CMapViewTemplate(const Target& target)
      : m_target(target), m_ownEntries(std::make_shared<Entries>()) {}
  /// The same target (for a view without a map, the source's own entries) and empty entries of
  /// its own.
  CMapViewTemplate(const CMapViewTemplate& other)
      : IObject(other),
        IEnumerable<Element>(other),
        ICollection<Element>(other),
        m_target(other.m_target),
        m_ownEntries(std::make_shared<Entries>()) {}
  CMapViewTemplate& operator=(const CMapViewTemplate&) = delete;

  const Target& GetTarget() const noexcept { return m_target; }

 private:
  Target m_target;
  std::shared_ptr<Entries> m_ownEntries;
};

}  // namespace Tavix::QMF::Collections
