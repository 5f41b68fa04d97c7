// OutputTarget on POSIX systems: stat decides, a temporary file beside the target is renamed
// over it with renameat, devices and fifos are opened and sockets connected to in place.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "host/platform/ExitSignalsPosix.h"
#include "host/platform/FileIdentity.h"
#include "host/platform/OutputTarget.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Platform {
namespace {

/// Permissions asked for at creation; the umask takes its share, as for any new file.
constexpr mode_t kNewFileMode = 0666;
/// The bits of a replaced file that its replacement keeps: read, write and execute. Set-user-ID,
/// set-group-ID and sticky bits are not carried over to a file that its writer now owns.
constexpr mode_t kKeptModeBits = 0777;
/// Names tried for the temporary file before giving up: others may be writing beside us.
constexpr int kTemporaryNameAttempts = 100;
/// Symbolic links followed from the path before giving up (the kernel's own limit, MAXSYMLINKS).
constexpr int kMaxSymbolicLinks = 40;

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw DataError(path + ": cannot write the file: " + reason);
}

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error) {
  Fail(path, what + ": " + std::strerror(error));
}

/// The path that `path` names once its symbolic links are followed (the last one may point to a
/// file that does not exist yet: that is the file to create).
std::string FollowSymbolicLinks(const std::string& path) {
  std::filesystem::path current(path);
  for (int links = 0; links <= kMaxSymbolicLinks; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno == ENOENT) return current.string();
      Fail(path, "cannot examine it", errno);
    }
    if (!S_ISLNK(status.st_mode)) return current.string();
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) Fail(path, "cannot read the link " + current.string() + ": " + error.message());
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  Fail(path, "cannot examine it", ELOOP);
}

/// Temporary names are short whatever the target's name (which may be NAME_MAX bytes long), and
/// differ between processes and between the outputs of one process.
std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  return ".tavix-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

struct OutputTarget::State {
  std::string path;            // as given, for messages
  int descriptor = -1;         // where the bytes go
  bool ownsDescriptor = true;  // false for standard output
  // When a regular file is replaced: its folder, its name there, and the temporary file.
  int folder = -1;
  std::string finalName;
  std::string temporaryName;
  std::optional<PendingTemporaryFile> pending;

  void OpenStandardOutput() {
    descriptor = STDOUT_FILENO;
    ownsDescriptor = false;
  }
  void OpenInPlace(const struct stat& status);
  void ConnectToSocket();
  void PrepareReplacement(std::optional<mode_t> keptMode);
  void CreateTemporary();
  void Close() noexcept {
    if (descriptor >= 0 && ownsDescriptor) ::close(descriptor);
    descriptor = -1;
    if (folder >= 0) ::close(folder);
    folder = -1;
  }
  /// Removes the temporary file, if any, and closes everything. Also run when the state goes,
  /// so that a failure while the target is still being opened leaves nothing behind either.
  void Abandon() noexcept {
    if (pending) {
      const ExitSignalBlock block;
      ::unlinkat(folder, temporaryName.c_str(), 0);
      pending.reset();
    }
    Close();
  }
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { Abandon(); }
};

void OutputTarget::State::OpenInPlace(const struct stat& status) {
  if (S_ISSOCK(status.st_mode)) return ConnectToSocket();
  if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
    Fail(path, S_ISBLK(status.st_mode) ? "it is a block device" : "it is not a file");
  }
  // Opening a fifo waits for its reader, as any writer of a fifo does.
  descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) Fail(path, "cannot open it", errno);
  // The path might have been replaced by a file since it was examined: writing into a regular
  // file in place would leave its old tail behind.
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
    Fail(path, "it changed while it was opened");
  }
}

void OutputTarget::State::ConnectToSocket() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    Fail(path, "the path of the socket is too long to connect to");
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) Fail(path, "cannot make a socket", errno);
  if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Fail(path, "cannot connect to the socket", errno);
  }
}

void OutputTarget::State::PrepareReplacement(std::optional<mode_t> keptMode) {
  const std::filesystem::path target(FollowSymbolicLinks(path));
  finalName = target.filename().string();
  if (finalName.empty() || finalName == "." || finalName == "..") {
    Fail(path, "the path names no file");
  }
  const std::string folderPath = target.has_parent_path() ? target.parent_path().string() : ".";
  folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A folder that may be written but not listed can still hold the new file.
  if (folder < 0 && errno == EACCES) {
    folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
#endif
  if (folder < 0) Fail(path, "cannot create a temporary file beside it", errno);
  CreateTemporary();
  if (keptMode && ::fchmod(descriptor, *keptMode & kKeptModeBits) != 0) {
    Fail(path, "cannot give the new file the permissions of the old one", errno);
  }
}

void OutputTarget::State::CreateTemporary() {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string name = TemporaryName();
    // Registered before it exists and forgotten if it could not be made, all with the exit
    // signals held back: a signal in between removes neither a stranger's file nor leaves ours.
    const ExitSignalBlock block;
    PendingTemporaryFile registration(path.c_str(), folder, name.c_str());
    const int created =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (created >= 0) {
      descriptor = created;
      temporaryName = name;
      pending.emplace(std::move(registration));
      return;
    }
    if (errno != EEXIST) Fail(path, "cannot create a temporary file beside it", errno);
  }
  Fail(path, "cannot create a temporary file beside it", EEXIST);
}

OutputTarget::OutputTarget(const std::string& path) : m_state(std::make_unique<State>()) {
  State& state = *m_state;
  state.path = path;
  if (path == kStandardStreamPath) {
    state.OpenStandardOutput();
    return;
  }
  if (path.empty()) Fail("''", "the path names no file");
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) Fail(path, "cannot examine it", errno);
    state.PrepareReplacement(std::nullopt);
  } else if (S_ISDIR(status.st_mode)) {
    Fail(path, "it is a folder");
  } else if (!S_ISREG(status.st_mode)) {
    state.OpenInPlace(status);
  } else if (const std::optional<FileIdentity> file = IdentifyRegularFile(path);
             file && file == IdentifyStandardOutput()) {
    // Replacing the file that standard output writes would lose what goes to standard output.
    state.OpenStandardOutput();
  } else {
    state.PrepareReplacement(status.st_mode);
  }
}

OutputTarget::~OutputTarget() = default;

OutputTarget::OutputTarget(OutputTarget&&) noexcept = default;

const std::string& OutputTarget::Path() const { return m_state->path; }

void OutputTarget::Write(const char* data, std::size_t size) {
  State& state = *m_state;
  if (state.descriptor < 0) Fail(state.path, "it is already closed");
  while (size > 0) {
    const ssize_t count = ::write(state.descriptor, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) Fail(state.path, "write", errno);
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

void OutputTarget::Commit() {
  State& state = *m_state;
  if (state.descriptor < 0) Fail(state.path, "it is already closed");
  if (!state.pending) {
    const int descriptor = state.descriptor;
    state.descriptor = -1;
    if (state.ownsDescriptor && ::close(descriptor) != 0) Fail(state.path, "close", errno);
    return;
  }
  if (::fsync(state.descriptor) != 0) Fail(state.path, "fsync", errno);
  const int descriptor = state.descriptor;
  state.descriptor = -1;
  if (::close(descriptor) != 0) Fail(state.path, "close", errno);
  {
    const ExitSignalBlock block;
    if (::renameat(state.folder, state.temporaryName.c_str(), state.folder,
                   state.finalName.c_str()) != 0) {
      Fail(state.path, "rename", errno);
    }
    state.pending.reset();
    state.temporaryName.clear();
  }
  // The new name is on disk only once its folder is: some file systems cannot say so (EINVAL),
  // and the file is in place either way.
  ::fsync(state.folder);
  state.Close();
}

void OutputTarget::Abandon() noexcept {
  if (m_state) m_state->Abandon();
}

}  // namespace Tavix::Host::Platform
