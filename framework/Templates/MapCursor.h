// MapCursor: a position in a map's entries that stays safe to use when entries are removed or
// the map is destroyed.
//
//   MapCursor<K, V> position = MapCursor<K, V>::First(target);
//   while (!position.AtEnd()) position = position.Next();
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "framework/Templates/MapEntries.h"

namespace Tavix::QMF::Collections::detail {

/// Remembers the key of the entry it stands on (none at the end) and finds the entry afresh, in
/// logarithmic time, whenever it is read or moved. On a map that does not change this walks
/// exactly as an iterator of the entries would, including over entries added after the
/// position. When its entry has been removed, the cursor stands in the gap the entry left: it
/// reads nothing there, and moving on lands on the next entry after the removed key. When the map
/// has been destroyed its entries are gone, and the cursor behaves as on an empty map. A cursor
/// without a target map is at the end of an empty map.
template <class K, class V>
class MapCursor {
 public:
  using Key = K;
  using Value = V;
  using Entries = MapEntries<K, V>;
  using Entry = typename Entries::value_type;
  using Target = MapEntriesTarget<K, V>;

  MapCursor() = default;

  /// The first entry of `target` in ascending key order, or the end.
  static MapCursor First(const Target& target) {
    const std::shared_ptr<const Entries> entries = target.lock();
    if (!entries || entries->empty()) return MapCursor(target, std::nullopt);
    return MapCursor(target, entries->begin()->first);
  }

  bool AtEnd() const noexcept { return !m_key.has_value(); }

  /// The entry the cursor stands on, or, when that entry has been removed, the first entry after
  /// its key.
  MapCursor Settled() const { return Seek(false); }

  /// The entry after the one the cursor stands on, or, when that entry has been removed, the
  /// first entry after its key.
  MapCursor Next() const { return Seek(true); }

  /// The entry the cursor stands on while `hold` keeps the entries alive; null at the end, when
  /// the entry has been removed, and when the map is gone.
  const Entry* Find(std::shared_ptr<const Entries>& hold) const {
    if (!m_key) return nullptr;
    hold = m_target.lock();
    if (!hold) return nullptr;
    const auto found = hold->find(*m_key);
    return found == hold->end() ? nullptr : &*found;
  }

 private:
  MapCursor(Target target, std::optional<K> key)
      : m_target(std::move(target)), m_key(std::move(key)) {}

  MapCursor Seek(bool skipPresentEntry) const {
    if (!m_key) return *this;
    const std::shared_ptr<const Entries> entries = m_target.lock();
    if (!entries) return MapCursor(m_target, std::nullopt);
    auto position = entries->lower_bound(*m_key);
    const bool present = position != entries->end() && !(*m_key < position->first);
    if (present && skipPresentEntry) ++position;
    if (position == entries->end()) return MapCursor(m_target, std::nullopt);
    return MapCursor(m_target, position->first);
  }

  Target m_target;
  std::optional<K> m_key;
};

}  // namespace Tavix::QMF::Collections::detail
