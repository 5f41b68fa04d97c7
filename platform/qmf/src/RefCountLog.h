// The reference-count log switched on by the environment variable TAVIX_QMF_REFCOUNT_LOG.
#pragma once

#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace Tavix::QMF::detail {

/// Whether logging is on: read once from TAVIX_QMF_REFCOUNT_LOG (a file name, or "1" for standard
/// error) when the library is loaded.
extern std::atomic<bool> g_refCountLogEnabled;

inline bool RefCountLogEnabled() noexcept {
  return g_refCountLogEnabled.load(std::memory_order_relaxed);
}

/// Writes one line "qmf <event> <address> <count> <type>"; thread-safe, never throws.
void LogRefCountEvent(const char* event, const void* address, std::uint32_t count,
                      const std::type_info* type) noexcept;

}  // namespace Tavix::QMF::detail
