// How the map and its views compare and copy their elements: by identity for plain values, by
// object for framework smart pointers, and through IComparable where an object offers it.
//
//   static_assert(!IsValueIdentity<CQMFPtr<IType>>::value);
//   CQMFPtr<IType> copy = CopyValue(type);  // a clone, not another reference to `type`
#pragma once

#include <optional>
#include <type_traits>

#include "Tavix/QMF/BoxedValues.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IObject.h"

namespace Tavix::QMF::Collections {

/// The value-identity flag of a map or view over elements of type V: true when V is not a
/// framework smart pointer, so that its elements compare by value (raw pointers by address) and
/// copy as they are. Decided at compile time: the run-time type names of this platform are
/// mangled and cannot be searched for the pointer's name.
template <class V>
struct IsValueIdentity : std::true_type {};
template <class T>
struct IsValueIdentity<CQMFPtr<T>> : std::false_type {};

namespace detail {

template <class V>
struct IsSmartPointer : std::bool_constant<!IsValueIdentity<V>::value> {};

/// Value equality: smart pointers are equal when both are null or both point to the same object
/// (the same IObject, whatever the interface); other values under their operator==.
template <class V>
bool ValuesEqual(const V& a, const V& b) {
  if constexpr (IsSmartPointer<V>::value) {
    const IObject* objectA = a.Get();
    const IObject* objectB = b.Get();
    return objectA == objectB;
  } else {
    return a == b;
  }
}

/// A copy that shares no object with `value`: a smart pointer's object is cloned and the clone
/// cross-cast back to the pointer's interface (null when the clone lacks it); a null pointer and
/// every other value are copied as they are. Exceptions of Clone pass through.
template <class V>
V CopyValue(const V& value) {
  if constexpr (IsSmartPointer<V>::value) {
    if (!value) return V();
    if constexpr (std::is_same_v<typename V::element_type, IObject>) {
      return value->Clone();
    } else {
      return V(value->Clone());
    }
  } else {
    return value;
  }
}

/// When `subject` is an object that implements IComparable: whether subject.CompareTo(other) is
/// 0, `other` handed over as CQMFPtr<IObject>. Otherwise (no object, a plain value, or an object
/// without IComparable) no answer, and the caller falls back to ValuesEqual.
template <class V>
std::optional<bool> CompareThroughComparable(const V& subject, const V& other) {
  if constexpr (IsSmartPointer<V>::value) {
    const CQMFDynPtr<IComparable> comparable(subject);
    if (!comparable) return std::nullopt;
    return comparable->CompareTo(CQMFPtr<IObject>(other)) == 0;
  } else {
    return std::nullopt;
  }
}

}  // namespace detail
}  // namespace Tavix::QMF::Collections
