// Writing a file so that readers see either its old content or the whole new one.
#include "host/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/HostErrors.h"

namespace Tavix::Host {
namespace {

/// Permissions asked for at creation; the umask takes its share, as for any new file.
constexpr mode_t kNewFileMode = 0666;
/// Names tried for the temporary file before giving up: others may be writing beside us.
constexpr int kTemporaryNameAttempts = 100;

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error) {
  throw DataError(path + ": cannot write the file: " + what + ": " + std::strerror(error));
}

/// Closes and removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  TemporaryFile(std::string path, int descriptor)
      : m_path(std::move(path)), m_descriptor(descriptor) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    if (!m_renamed) ::unlink(m_path.c_str());
  }
  int Descriptor() const { return m_descriptor; }
  const std::string& Path() const { return m_path; }
  /// Closes the descriptor; returns 0 or the error of close.
  int Close() {
    const int result = ::close(m_descriptor);
    m_descriptor = -1;
    return result == 0 ? 0 : errno;
  }
  void MarkRenamed() { m_renamed = true; }

 private:
  std::string m_path;
  int m_descriptor;
  bool m_renamed = false;
};

TemporaryFile CreateTemporaryBeside(const std::string& path) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.parent_path();
  const std::string stem = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid());
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string candidate = (folder / (stem + "-" + std::to_string(attempt))).string();
    const int descriptor =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (descriptor >= 0) return TemporaryFile(candidate, descriptor);
    if (errno != EEXIST) Fail(path, "cannot create a temporary file beside it", errno);
  }
  Fail(path, "cannot create a temporary file beside it", EEXIST);
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
  if (path.empty() || std::filesystem::path(path).filename().empty()) {
    throw DataError("'" + path + "': cannot write the file: the path names no file");
  }
  TemporaryFile temporary = CreateTemporaryBeside(path);
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t count =
        ::write(temporary.Descriptor(), content.data() + written, content.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) Fail(path, "write", errno);
    written += static_cast<std::size_t>(count);
  }
  if (::fsync(temporary.Descriptor()) != 0) Fail(path, "fsync", errno);
  if (const int error = temporary.Close(); error != 0) Fail(path, "close", error);
  if (std::rename(temporary.Path().c_str(), path.c_str()) != 0) Fail(path, "rename", errno);
  temporary.MarkRenamed();
}

}  // namespace Tavix::Host
