// CQMFPtr<T>, the framework's counted smart pointer, and CQMFDynPtr<T>, the cross-casting one.
//
//   CQMFPtr<ICalibrationTransformator> chain = ...;            // holds one reference
//   CQMFDynPtr<ICalibrationTransformatorDecorator> dec(chain);  // null unless chain is a decorator
//   if (dec) chain = dec->GetDecoratedTransformator();
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "Tavix/QMF/IObject.h"

namespace Tavix::QMF {

/// Holds one counted reference to an object seen through interface T, and the object's base
/// address, cached when the reference is taken. Copying takes another reference, destruction or
/// reset drops it. Built from a CQMFPtr<IObject> it cross-casts at run time (null when the object
/// lacks T). Not thread-safe itself; the reference count of the object it points to is.
///
/// The destructor is virtual and comes first in the table, so that a smart pointer created on
/// the heap by one module is freed by that module's own code when another deletes it.
template <class T>
class CQMFPtr {
  template <class U>
  friend class CQMFPtr;

 public:
  using element_type = T;

  CQMFPtr() noexcept : m_object(nullptr), m_baseAddress(nullptr) {}
  CQMFPtr(std::nullptr_t) noexcept : CQMFPtr() {}  // NOLINT: implicit by design

  /// Takes a new reference to `object` (which may be null).
  explicit CQMFPtr(T* object) : m_object(object), m_baseAddress(nullptr) { Acquire(); }

  CQMFPtr(const CQMFPtr& other) : m_object(other.m_object), m_baseAddress(other.m_baseAddress) {
    if (m_object != nullptr) m_object->AddRef();
  }

  CQMFPtr(CQMFPtr&& other) noexcept
      : m_object(std::exchange(other.m_object, nullptr)),
        m_baseAddress(std::exchange(other.m_baseAddress, nullptr)) {}

  /// Up-cast from a pointer to a derived interface.
  template <class U, std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>, int> = 0>
  CQMFPtr(const CQMFPtr<U>& other)  // NOLINT: implicit by design
      : m_object(other.m_object), m_baseAddress(other.m_baseAddress) {
    if (m_object != nullptr) m_object->AddRef();
  }

  template <class U, std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>, int> = 0>
  CQMFPtr(CQMFPtr<U>&& other) noexcept  // NOLINT: implicit by design
      : m_object(std::exchange(other.m_object, nullptr)),
        m_baseAddress(std::exchange(other.m_baseAddress, nullptr)) {}

  /// Run-time cross-cast from the root interface: null when the object does not implement T.
  template <class U,
            std::enable_if_t<std::is_same_v<U, IObject> && !std::is_convertible_v<U*, T*>, int> = 0>
  CQMFPtr(const CQMFPtr<U>& other)  // NOLINT: implicit by design
      : m_object(other.m_object != nullptr ? dynamic_cast<T*>(other.m_object) : nullptr),
        m_baseAddress(nullptr) {
    Acquire();
  }

  virtual ~CQMFPtr() { Reset(); }

  CQMFPtr& operator=(const CQMFPtr& other) {
    CQMFPtr(other).Swap(*this);
    return *this;
  }
  CQMFPtr& operator=(CQMFPtr&& other) noexcept {
    CQMFPtr(std::move(other)).Swap(*this);
    return *this;
  }
  CQMFPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  /// Drops the reference, if any; the pointer is null afterwards.
  void Reset() {
    T* object = std::exchange(m_object, nullptr);
    m_baseAddress = nullptr;
    if (object != nullptr) object->Release();
  }

  void Swap(CQMFPtr& other) noexcept {
    std::swap(m_object, other.m_object);
    std::swap(m_baseAddress, other.m_baseAddress);
  }

  T* Get() const noexcept { return m_object; }
  T* operator->() const noexcept { return m_object; }
  T& operator*() const noexcept { return *m_object; }
  explicit operator bool() const noexcept { return m_object != nullptr; }

  /// The complete object's address, cached when the reference was taken; null for a null pointer.
  const void* GetBaseAddress() const noexcept { return m_baseAddress; }

  /// Whether both point to the same object (or both are null), whatever their interfaces.
  template <class U>
  bool IsSameObject(const CQMFPtr<U>& other) const noexcept {
    return m_baseAddress == other.GetBaseAddress();
  }

 protected:
  /// Takes a reference to m_object and caches its base address.
  void Acquire() {
    if (m_object != nullptr) {
      m_object->AddRef();
      m_baseAddress = m_object->GetBaseAddress();
    }
  }

  T* m_object;
  const void* m_baseAddress;
};

template <class T, class U>
bool operator==(const CQMFPtr<T>& a, const CQMFPtr<U>& b) noexcept {
  return a.IsSameObject(b);
}
template <class T, class U>
bool operator!=(const CQMFPtr<T>& a, const CQMFPtr<U>& b) noexcept {
  return !a.IsSameObject(b);
}
template <class T>
bool operator==(const CQMFPtr<T>& a, std::nullptr_t) noexcept {
  return !a;
}
template <class T>
bool operator!=(const CQMFPtr<T>& a, std::nullptr_t) noexcept {
  return static_cast<bool>(a);
}

/// A CQMFPtr<T> filled by a run-time cross-cast of the complete object behind any interface
/// pointer: null when that pointer is null or the object does not implement T.
template <class T>
class CQMFDynPtr : public CQMFPtr<T> {
 public:
  CQMFDynPtr() noexcept = default;
  CQMFDynPtr(std::nullptr_t) noexcept {}  // NOLINT: implicit by design

  template <class U>
  explicit CQMFDynPtr(const CQMFPtr<U>& other) : CQMFDynPtr(other.Get()) {}

  template <class U>
  explicit CQMFDynPtr(U* object) {
    if (object != nullptr) {
      this->m_object = dynamic_cast<T*>(object);
      this->Acquire();
    }
  }

  ~CQMFDynPtr() override = default;
  CQMFDynPtr(const CQMFDynPtr&) = default;
  CQMFDynPtr(CQMFDynPtr&&) noexcept = default;
  CQMFDynPtr& operator=(const CQMFDynPtr&) = default;
  CQMFDynPtr& operator=(CQMFDynPtr&&) noexcept = default;
};

}  // namespace Tavix::QMF
