// CQMF: the base class of every framework object, with its atomic reference count.
//
//   class Widget : public CQMF, public virtual IWidget {
//    public:
//     Widget() : CQMF(_Bool(true)) {}
//     ...
//   };
//   CQMFPtr<IWidget> widget(new Widget);  // the last Release destroys it
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Tavix/QMF/Bool.h"
#include "Tavix/QMF/IObject.h"

namespace Tavix::QMF {

/// Supplies AddRef, Release, ToString and GetBaseAddress of IObject; a class built on it derives
/// from CQMF first and supplies Clone and GetType.
///
/// Ownership: an object with auto-delete on is destroyed by the Release that drops its count to
/// zero (FinalRelease runs first). The constructor's flag sets auto-delete at once; every object
/// the framework and its modules create on the heap passes true. An object with auto-delete off
/// (one that lives on the stack or inside another object) is destroyed by the scope or the object
/// that contains it; its count then only tracks references, and dropping to zero does nothing.
///
/// Thread safety: AddRef and Release may be called from any thread at the same time.
class TAVIX_QMF_API CQMF : public virtual IObject {
 public:
  explicit CQMF(_Bool autoDelete);
  /// A copy starts with no references and its own auto-delete flag taken from the source: the
  /// count belongs to an object, never to its value.
  CQMF(const CQMF& other);
  CQMF& operator=(const CQMF&) = delete;
  ~CQMF() override;

  /// The full name of the object's type record, or the C++ class name when it has none.
  std::string ToString() const override;
  std::uint32_t AddRef() const override;
  std::uint32_t Release() const override;
  const void* GetBaseAddress() const override;

  /// Turns destruction by the last Release on or off.
  void EnableAutoDelete(bool enable) noexcept;
  bool IsAutoDeleteEnabled() const noexcept;

  /// Hook for work after construction; the framework's creators do not call it on their own.
  virtual void FinalConstruct();
  /// Runs once, just before the last Release destroys an auto-deleted object. It may take and
  /// drop references to the object (that does not destroy it early); it must not keep one. One
  /// that keeps a reference fails an assertion in debug builds; otherwise the object is logged
  /// ("kept" in the reference-count log) and left alive for good, with auto-delete off.
  virtual void FinalRelease();

  /// The current count, for diagnostics and tests; it may change at once on other threads.
  std::uint32_t GetRefCount() const noexcept;

 private:
  /// Runs FinalRelease and destroys the object, after the count of an auto-deleted one dropped
  /// to zero.
  void FinishLastRelease();

  mutable std::atomic<std::uint32_t> m_refCount;
  std::atomic<bool> m_autoDelete;
};

/// The number of CQMF objects alive in the process, across all modules. Test fixtures compare it
/// before and after a test to prove that nothing was left behind.
TAVIX_QMF_API std::size_t GetLiveObjectCount() noexcept;

/// The file that the reference-count log (the environment variable TAVIX_QMF_REFCOUNT_LOG, read
/// when the library loads) appends to; empty when the log is off or goes to standard error. The
/// file is opened at the first logged event (never truncated, never through a link at its end,
/// made readable by its owner only), so a host may refuse it first when it is one of the host's
/// own files.
TAVIX_QMF_API std::string GetRefCountLogFile();

}  // namespace Tavix::QMF
