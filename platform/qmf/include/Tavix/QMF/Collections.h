// The framework's collection interfaces: IEnumerator, IEnumerable, ICollection, IMap, and
// IGuidToTypeMap, the map from class identifier to type record that every class factory is.
//
//   CQMFPtr<IEnumerator<std::pair<QMF_GUID, CQMFPtr<IType>>>> it = map->GetEnumerator();
//   while (it->MoveNext()) std::cout << it->GetCurrent().second->GetFullName() << '\n';
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Tavix/QMF/Bool.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::QMF::Collections {

/// A position in a sequence. A new enumerator stands before the first element: the first
/// MoveNext lands on it.
template <class T>
class IEnumerator : public virtual IObject {
 public:
  virtual T GetCurrent() const = 0;
  /// Whether a MoveNext now would return true; changes nothing.
  virtual _Bool HasNext() const = 0;
  virtual _Bool MoveNext() = 0;
  virtual void Reset() = 0;
  ~IEnumerator() override;
};

template <class T>
class IEnumerable : public virtual IObject {
 public:
  virtual CQMFPtr<IEnumerator<T>> GetEnumerator() const = 0;
  ~IEnumerable() override;
};

template <class T>
class ICollection : public virtual IEnumerable<T> {
 public:
  virtual std::uint32_t GetCount() const = 0;
  virtual _Bool IsReadOnly() const = 0;
  virtual void Add(const T& item) = 0;
  virtual void Clear() = 0;
  virtual _Bool Contains(const T& item) const = 0;
  /// Overwrites destination[index + i] with the i-th element; appends nothing.
  virtual void CopyTo(std::vector<T>& destination, std::int32_t index) const = 0;
  virtual _Bool Remove(const T& item) = 0;
  ~ICollection() override;
};

template <class K, class V>
class IMap : public virtual ICollection<std::pair<K, V>> {
 public:
  using ICollection<std::pair<K, V>>::Add;
  using ICollection<std::pair<K, V>>::Remove;

  virtual CQMFPtr<ICollection<K>> GetKeys() const = 0;
  virtual CQMFPtr<ICollection<V>> GetValues() const = 0;
  virtual V GetItem(const K& key) const = 0;
  virtual void SetItem(const K& key, const V& value) = 0;
  virtual void Add(const K& key, const V& value) = 0;
  virtual _Bool ContainsKey(const K& key) const = 0;
  virtual _Bool ContainsValue(const V& value) const = 0;
  virtual _Bool Remove(const K& key) = 0;
  virtual _Bool TryGetValue(const K& key, V& value) const = 0;
  ~IMap() override;
};

template <class T>
IEnumerator<T>::~IEnumerator() = default;
template <class T>
IEnumerable<T>::~IEnumerable() = default;
template <class T>
ICollection<T>::~ICollection() = default;
template <class K, class V>
IMap<K, V>::~IMap() = default;

using TypePtr = CQMFPtr<IType>;
using GuidTypePair = std::pair<QMF_GUID, TypePtr>;

// The instantiations of the type map live in the framework library, so that every module shares
// one virtual table and type information for them.
extern template class TAVIX_QMF_API IEnumerator<QMF_GUID>;
extern template class TAVIX_QMF_API IEnumerator<TypePtr>;
extern template class TAVIX_QMF_API IEnumerator<GuidTypePair>;
extern template class TAVIX_QMF_API IEnumerable<QMF_GUID>;
extern template class TAVIX_QMF_API IEnumerable<TypePtr>;
extern template class TAVIX_QMF_API IEnumerable<GuidTypePair>;
extern template class TAVIX_QMF_API ICollection<QMF_GUID>;
extern template class TAVIX_QMF_API ICollection<TypePtr>;
extern template class TAVIX_QMF_API ICollection<GuidTypePair>;
extern template class TAVIX_QMF_API IMap<QMF_GUID, TypePtr>;

/// The map from class identifier to type record. It declares nothing of its own.
class TAVIX_QMF_API IGuidToTypeMap : public virtual IMap<QMF_GUID, TypePtr> {
 public:
  ~IGuidToTypeMap() override;
};

}  // namespace Tavix::QMF::Collections
