// MapEntries: the ordered entries of a map, as the map, its views and its enumerators share them.
#pragma once

#include <map>
#include <memory>

namespace Tavix::QMF::Collections {

/// Unique keys in ascending order of K::operator<. A map owns its entries through a shared
/// pointer and hands its views and enumerators weak ones: they never keep the map or its entries
/// alive, and they see at once, and safely, when the map has gone.
template <class K, class V>
using MapEntries = std::map<K, V>;

template <class K, class V>
using MapEntriesTarget = std::weak_ptr<const MapEntries<K, V>>;

}  // namespace Tavix::QMF::Collections
