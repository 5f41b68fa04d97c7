// The reference-count log switched on by the environment variable TAVIX_QMF_REFCOUNT_LOG.
#include "RefCountLog.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Demangle.h"
#include "Tavix/QMF/CQMF.h"

namespace Tavix::QMF::detail {

std::atomic<bool> g_refCountLogEnabled{false};

namespace {

constexpr const char* kVariable = "TAVIX_QMF_REFCOUNT_LOG";

#ifdef _WIN32
/// Opens the log file at `path` (UTF-8) for appending, without following a link at its end;
/// null with the reason in `reason` when it cannot be.
std::FILE* OpenLogFile(const std::string& path, std::string& reason) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                       static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (size <= 0 || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                       static_cast<int>(path.size()), wide.data(), size) != size) {
    reason = "the name is not UTF-8";
    return nullptr;
  }
  HANDLE handle =
      CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = "error " + std::to_string(GetLastError());
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND);
  std::FILE* file = descriptor >= 0 ? _fdopen(descriptor, "a") : nullptr;
  if (file == nullptr) reason = std::strerror(errno);
  return file;
}
#else
/// The log file's permissions when it is made: its owner's only (umask aside).
constexpr mode_t kLogFileMode = 0600;

/// Opens the log file at `path` for appending, without following a link at its end; null with
/// the reason in `reason` when it cannot be.
std::FILE* OpenLogFile(const std::string& path, std::string& reason) {
  const int descriptor =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
             kLogFileMode);
  std::FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "a") : nullptr;
  if (file == nullptr) {
    reason = std::strerror(errno);
    if (descriptor >= 0) ::close(descriptor);
  }
  return file;
}
#endif

/// The log's destination, read from the environment when the library is loaded; a file is
/// opened at the first event, so that a host that refuses the file (one of its own inputs or
/// outputs) can do so before the file is touched.
struct LogSink {
  std::mutex mutex;
  std::string path;  // the file, empty for standard error
  std::FILE* file = nullptr;
  bool opened = false;

  LogSink() {
    const char* target = std::getenv(kVariable);
    if (target == nullptr || *target == '\0' || std::strcmp(target, "0") == 0) return;
    if (std::strcmp(target, "1") != 0) path = target;
    g_refCountLogEnabled.store(true, std::memory_order_relaxed);
  }

  /// The open log, or null when it could not be opened (said once, on standard error).
  std::FILE* File() {
    if (opened) return file;
    opened = true;
    if (path.empty()) return file = stderr;
    std::string reason;
    file = OpenLogFile(path, reason);
    if (file == nullptr) {
      g_refCountLogEnabled.store(false, std::memory_order_relaxed);
      std::fprintf(stderr, "%s: cannot append to '%s': %s; the reference-count log is off\n",
                   kVariable, path.c_str(), reason.c_str());
    }
    return file;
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
    std::FILE* file = g_sink.File();
    if (file == nullptr) return;
    std::fprintf(file, "qmf %s %p %u %s\n", event, address, count, typeName.c_str());
    std::fflush(file);
  } catch (...) {
    // Diagnostics must never change what the program does.
  }
}

}  // namespace Tavix::QMF::detail

namespace Tavix::QMF {

std::string GetRefCountLogFile() {
  const std::lock_guard<std::mutex> lock(detail::g_sink.mutex);
  return detail::g_sink.path;
}

}  // namespace Tavix::QMF
