// The base class of every framework object: reference count, auto-delete and live-object count.
#include "Tavix/QMF/CQMF.h"

#include <cassert>
#include <typeinfo>

#include "Demangle.h"
#include "RefCountLog.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::QMF {

namespace {
std::atomic<std::size_t> g_liveObjects{0};
}

std::size_t GetLiveObjectCount() noexcept { return g_liveObjects.load(std::memory_order_acquire); }

CQMF::CQMF(_Bool autoDelete) : m_refCount(0), m_autoDelete(static_cast<bool>(autoDelete)) {
  g_liveObjects.fetch_add(1, std::memory_order_relaxed);
  if (detail::RefCountLogEnabled()) detail::LogRefCountEvent("create", this, 0, nullptr);
}

CQMF::CQMF(const CQMF& other)
    : IObject(other), m_refCount(0), m_autoDelete(other.m_autoDelete.load()) {
  g_liveObjects.fetch_add(1, std::memory_order_relaxed);
  if (detail::RefCountLogEnabled()) detail::LogRefCountEvent("create", this, 0, nullptr);
}

CQMF::~CQMF() {
  if (detail::RefCountLogEnabled()) {
    detail::LogRefCountEvent("destroy", this, m_refCount.load(std::memory_order_relaxed), nullptr);
  }
  g_liveObjects.fetch_sub(1, std::memory_order_release);
}

std::string CQMF::ToString() const {
  CQMFPtr<IType> type = GetType();
  return type ? type->GetFullName() : detail::Demangle(typeid(*this));
}

std::uint32_t CQMF::AddRef() const {
  // A new reference is always made from an existing one, which keeps the object alive, so the
  // increment needs no ordering with other memory operations.
  const std::uint32_t count = m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
  if (detail::RefCountLogEnabled()) detail::LogRefCountEvent("addref", this, count, &typeid(*this));
  return count;
}

std::uint32_t CQMF::Release() const {
  // The type is read before the decrement: once the count drops, another thread may destroy
  // the object.
  const std::type_info* loggedType = detail::RefCountLogEnabled() ? &typeid(*this) : nullptr;
  // acq_rel: the release half publishes this thread's writes to the object before the count
  // drops; the acquire half makes the thread that reaches zero see every other thread's writes
  // before it destroys the object.
  const std::uint32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (loggedType != nullptr) detail::LogRefCountEvent("release", this, count, loggedType);
  if (count == 0 && m_autoDelete.load(std::memory_order_relaxed)) {
    const_cast<CQMF*>(this)->FinishLastRelease();
  }
  return count;
}

void CQMF::FinishLastRelease() {
  // A guard reference while FinalRelease runs: a reference it takes and drops again (handing
  // the object to a function for a moment) must not reach zero a second time, which would run
  // FinalRelease again and destroy the object twice. No other thread can hold a reference any
  // more, so a plain store suffices.
  m_refCount.store(1, std::memory_order_relaxed);
  FinalRelease();
  // Auto-delete goes off before the guard is dropped. Should FinalRelease have kept a reference
  // (and handed it to another thread), the Release that later drops it to zero finds auto-delete
  // off and leaves the object alone; that Release reads the flag after its own acq_rel decrement,
  // which follows the guard's, so it sees this store.
  m_autoDelete.store(false, std::memory_order_relaxed);
  const std::uint32_t kept = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (kept == 0) {
    delete this;
    return;
  }
  // FinalRelease broke its contract and kept a reference. Destroying the object now would leave
  // that reference dangling, and destroying it when the reference goes would run FinalRelease a
  // second time, so the object is left alive for good: a leak the live-object count and the log
  // show, never a use after free.
  if (detail::RefCountLogEnabled()) detail::LogRefCountEvent("kept", this, kept, &typeid(*this));
  assert(kept == 0 && "FinalRelease kept a reference to the object it was releasing");
}

const void* CQMF::GetBaseAddress() const { return dynamic_cast<const void*>(this); }

void CQMF::EnableAutoDelete(bool enable) noexcept {
  m_autoDelete.store(enable, std::memory_order_relaxed);
}

bool CQMF::IsAutoDeleteEnabled() const noexcept {
  return m_autoDelete.load(std::memory_order_relaxed);
}

void CQMF::FinalConstruct() {}

void CQMF::FinalRelease() {}

std::uint32_t CQMF::GetRefCount() const noexcept {
  return m_refCount.load(std::memory_order_relaxed);
}

}  // namespace Tavix::QMF
