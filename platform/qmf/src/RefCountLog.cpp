// The reference-count log switched on by the environment variable TAVIX_QMF_REFCOUNT_LOG.
#include "RefCountLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Demangle.h"

namespace Tavix::QMF::detail {

std::atomic<bool> g_refCountLogEnabled{false};

namespace {

struct LogSink {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool ownsFile = false;

  LogSink() {
    const char* target = std::getenv("TAVIX_QMF_REFCOUNT_LOG");
    if (target == nullptr || *target == '\0' || std::strcmp(target, "0") == 0) return;
    if (std::strcmp(target, "1") == 0) {
      file = stderr;
    } else {
      file = std::fopen(target, "w");
      ownsFile = file != nullptr;
    }
    g_refCountLogEnabled.store(file != nullptr, std::memory_order_relaxed);
  }
  ~LogSink() {
    std::lock_guard<std::mutex> lock(mutex);
    g_refCountLogEnabled.store(false, std::memory_order_relaxed);
    if (ownsFile) std::fclose(file);
    file = nullptr;
  }
};

// Built when the framework library is loaded, before any object exists, and torn down last.
LogSink g_sink;

}  // namespace

void LogRefCountEvent(const char* event, const void* address, std::uint32_t count,
                      const std::type_info* type) noexcept {
  try {
    const std::string typeName = type != nullptr ? Demangle(*type) : std::string("-");
    std::lock_guard<std::mutex> lock(g_sink.mutex);
    if (g_sink.file == nullptr) return;
    std::fprintf(g_sink.file, "qmf %s %p %u %s\n", event, address, count, typeName.c_str());
    std::fflush(g_sink.file);
  } catch (...) {
    // Diagnostics must never change what the program does.
  }
}

}  // namespace Tavix::QMF::detail
