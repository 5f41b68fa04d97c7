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

  LogSink() {
    const char* target = std::getenv("TAVIX_QMF_REFCOUNT_LOG");
    if (target == nullptr || *target == '\0' || std::strcmp(target, "0") == 0) return;
    if (std::strcmp(target, "1") == 0) {
      file = stderr;
    } else {
      file = std::fopen(target, "w");
    }
    g_refCountLogEnabled.store(file != nullptr, std::memory_order_relaxed);
  }
};

// Built when the framework library is loaded, before any object exists, and never torn down:
// objects are still released by static destructors at exit (the registry drops the loaded
// modules' factories then), and those events belong in the log too. Each line is flushed as it
// is written, and the process's exit closes the file.
LogSink& g_sink = *new LogSink;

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
