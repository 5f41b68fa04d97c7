// OutputTarget on POSIX systems: the target is examined and written through a descriptor of its
// folder (fstatat, openat, renameat), so that what is checked is what is written; a temporary
// file beside it is renamed over it, devices and fifos are opened and sockets connected to in
// place.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "host/platform/ExitSignalsPosix.h"
#include "host/platform/FileIdentity.h"
#include "host/platform/OutputTarget.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Platform {
namespace {

/// Permissions asked for at creation of a new file; the umask takes its share, as for any file.
constexpr mode_t kNewFileMode = 0666;
/// The bits of a replaced file that its replacement keeps: read, write and execute. Set-user-ID,
/// set-group-ID and sticky bits are not carried over to a file that its writer now owns.
constexpr mode_t kKeptModeBits = 0777;
/// Write bits for the file's group and for others: given to the temporary file only at Commit,
/// so that nobody else writes into it meanwhile, and dropped when a file changes owner.
constexpr mode_t kOthersWriteBits = S_IWGRP | S_IWOTH;
/// Names tried for the temporary file before giving up: others may be writing beside us.
constexpr int kTemporaryNameAttempts = 100;
/// Symbolic links followed from the path before giving up (the kernel's own limit, MAXSYMLINKS).
constexpr int kMaxSymbolicLinks = 40;
/// Where chown leaves an owner or group as it is.
constexpr uid_t kUnchangedOwner = static_cast<uid_t>(-1);

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw DataError(path + ": cannot write the file: " + reason);
}

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error) {
  Fail(path, what + ": " + std::strerror(error));
}

/// Temporary names are short whatever the target's name (which may be NAME_MAX bytes long), and
/// differ between processes and between the outputs of one process.
std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  return ".tavix-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

/// A sticky folder that anyone may write (such as /tmp): there, the kernel follows a symbolic
/// link only for its owner or the folder's, and opens another user's file or fifo for creation
/// only for the folder's owner (fs.protected_symlinks, fs.protected_regular,
/// fs.protected_fifos). Those rules hold here whatever the system's settings.
bool IsSharedStickyFolder(const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

/// Whether the kernel's rule for shared sticky folders protects `entry` in `folder` from the
/// calling process: it belongs neither to the process's user nor to the folder's owner.
bool IsProtectedFromUs(const struct stat& folder, const struct stat& entry) {
  const uid_t user = ::geteuid();
  return IsSharedStickyFolder(folder) && entry.st_uid != user && entry.st_uid != folder.st_uid;
}

/// The folder part and the last component of `path` ("a/b" gives "a" and "b", "b" gives "."
/// and "b", "a/" gives "a/" and ""). The folder part keeps its own links for the kernel to
/// follow when it is opened.
std::pair<std::string, std::string> SplitLastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  if (slash + 1 == path.size()) return {path, ""};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

/// Says once that opening a fifo waits for its reader, when that takes longer than
/// kFifoNoticeDelay. It lives while the open waits.
class FifoWaitNotice {
 public:
  FifoWaitNotice(const std::string& path, const WarningSink& note) {
    if (!note) return;
    m_thread = std::thread([this, path, note] {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (!m_done.wait_for(lock, kFifoNoticeDelay, [this] { return m_opened; })) {
        note(path + ": waiting for a reader of FIFO");
      }
    });
  }
  ~FifoWaitNotice() {
    if (!m_thread.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_opened = true;
    }
    m_done.notify_one();
    m_thread.join();
  }
  FifoWaitNotice(const FifoWaitNotice&) = delete;
  FifoWaitNotice& operator=(const FifoWaitNotice&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_opened = false;
  std::thread m_thread;
};

}  // namespace

struct OutputTarget::State {
  std::string path;            // as given, for messages
  WarningSink note;            // where notes go
  int descriptor = -1;         // where the bytes go
  bool ownsDescriptor = true;  // false for standard output
  // The folder that holds the target (once its links are followed), and the target's name there.
  int folder = -1;
  std::string name;
  // When a regular file is replaced: the temporary file, and the mode it gets at Commit.
  std::string temporaryName;
  std::optional<PendingTemporaryFile> pending;
  mode_t finalMode = 0;
  bool setModeAtCommit = false;
  // When a regular file is written in place: it is emptied before the first write.
  bool emptyBeforeWriting = false;

  void OpenStandardOutput() {
    descriptor = STDOUT_FILENO;
    ownsDescriptor = false;
  }
  void OpenFolder(const std::string& folderPath, int base);
  void Resolve();
  void OpenInPlace(const struct stat& status);
  void OpenFifo();
  void ConnectToSocket();
  void PrepareReplacement(const struct stat* replaced, const struct stat& folderStatus);
  bool CreateTemporary(mode_t mode);
  void GiveOwnerAndGroup(const struct stat& replaced);
  void OpenRegularInPlace(const struct stat& status, int reason);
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

/// Opens `folderPath` (relative to the folder `base`) as the folder of the target; the kernel
/// follows the links along it, with all of its rules.
void OutputTarget::State::OpenFolder(const std::string& folderPath, int base) {
  int opened = ::openat(base, folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  // A folder that may be written but not listed can still hold the new file.
  if (opened < 0 && errno == EACCES) {
    opened = ::openat(base, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
#endif
  if (opened < 0) Fail(path, "cannot create a temporary file beside it", errno);
  if (folder >= 0) ::close(folder);
  folder = opened;
}

/// Follows the symbolic links of the last component one at a time, each through the folder
/// that holds it, and opens or prepares what it finds.
void OutputTarget::State::Resolve() {
  for (int links = 0; links <= kMaxSymbolicLinks; ++links) {
    if (name.empty() || name == "." || name == "..") {
      struct stat status {};
      if (::fstatat(folder, name.empty() ? "." : name.c_str(), &status, 0) == 0 &&
          S_ISDIR(status.st_mode)) {
        Fail(path, "it is a folder");
      }
      Fail(path, "the path names no file");
    }
    struct stat folderStatus {};
    if (::fstat(folder, &folderStatus) != 0) Fail(path, "cannot examine its folder", errno);
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) Fail(path, "cannot examine it", errno);
      return PrepareReplacement(nullptr, folderStatus);
    }
    if (S_ISDIR(status.st_mode)) Fail(path, "it is a folder");
    if (S_ISREG(status.st_mode)) {
      const std::optional<FileIdentity> output = IdentifyStandardOutput();
      if (output && *output == FileIdentity{static_cast<std::uintmax_t>(status.st_dev),
                                            static_cast<std::uintmax_t>(status.st_ino)}) {
        // Replacing the file that standard output writes would lose what goes there.
        return OpenStandardOutput();
      }
      return PrepareReplacement(&status, folderStatus);
    }
    if (!S_ISLNK(status.st_mode)) {
      // The kernel opens another user's fifo there only without O_CREAT (fs.protected_fifos),
      // which a shell's redirection does not do.
      if (S_ISFIFO(status.st_mode) && IsProtectedFromUs(folderStatus, status)) {
        Fail(path, "it belongs to another user, in a sticky folder that anyone may write");
      }
      return OpenInPlace(status);
    }
    if (IsProtectedFromUs(folderStatus, status)) {
      Fail(path, "cannot follow the symbolic link '" + name +
                     "': it belongs to another user, in a sticky folder that anyone may write");
    }
    std::vector<char> target(static_cast<std::size_t>(status.st_size) + 2);
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length < 0) Fail(path, "cannot read the link '" + name + "'", errno);
    // A link that grew since it was examined is not what was examined.
    if (static_cast<std::size_t>(length) >= target.size() - 1 || length == 0) {
      Fail(path, "the link '" + name + "' changed while it was read");
    }
    auto [folderPart, last] =
        SplitLastComponent(std::string(target.data(), static_cast<std::size_t>(length)));
    if (folderPart != ".") OpenFolder(folderPart, folder);
    name = last;
  }
  Fail(path, "cannot examine it", ELOOP);
}

void OutputTarget::State::OpenInPlace(const struct stat& status) {
  if (S_ISSOCK(status.st_mode)) return ConnectToSocket();
  if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
    Fail(path, S_ISBLK(status.st_mode) ? "it is a block device" : "it is not a file");
  }
  if (S_ISFIFO(status.st_mode)) {
    OpenFifo();
  } else {
    descriptor = ::openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) Fail(path, "cannot open it", errno);
  }
  // The path might have been replaced by a file since it was examined: writing into a regular
  // file in place would leave its old tail behind.
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
    Fail(path, "it changed while it was opened");
  }
}

/// A fifo is opened for its reader, as any writer of a fifo does; when there is none yet, the
/// wait is said once it has lasted a while.
void OutputTarget::State::OpenFifo() {
  constexpr int kFlags = O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  descriptor = ::openat(folder, name.c_str(), kFlags | O_NONBLOCK);
  if (descriptor >= 0) {
    // The reader is there; the writes wait for it like any others.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      Fail(path, "cannot open it", errno);
    }
    return;
  }
  if (errno != ENXIO) Fail(path, "cannot open it", errno);
  const FifoWaitNotice notice(path, note);
  do {
    descriptor = ::openat(folder, name.c_str(), kFlags);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) Fail(path, "cannot open it", errno);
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

/// Prepares the replacement of the regular file `replaced` (none: a new file) named `name` in
/// the folder `folderStatus`.
void OutputTarget::State::PrepareReplacement(const struct stat* replaced,
                                             const struct stat& folderStatus) {
  if (replaced == nullptr) {
    if (!CreateTemporary(kNewFileMode)) {
      Fail(path, "cannot create a temporary file beside it", errno);
    }
    return;
  }
  if (IsProtectedFromUs(folderStatus, *replaced)) {
    Fail(path,
         "it belongs to another user, in a sticky folder that anyone may write: only its "
         "owner or the folder's may replace it");
  }
  // As a shell's redirection and cp do, a file the writer may not write is left alone.
  if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES) Fail(path, "its permissions do not let you write it");
    Fail(path, "cannot examine it", errno);
  }
  finalMode = replaced->st_mode & kKeptModeBits;
  if (!CreateTemporary(finalMode & ~kOthersWriteBits)) {
    const int error = errno;
    if (error == EACCES || error == EPERM) return OpenRegularInPlace(*replaced, error);
    Fail(path, "cannot create a temporary file beside it", error);
  }
  GiveOwnerAndGroup(*replaced);
  setModeAtCommit = true;
}

/// The temporary file takes the replaced file's owner and group where the writer may give them
/// (root may; anyone may give a group of their own); a file whose owner changes keeps no write
/// bits for others, who could otherwise write into a file that is no longer theirs.
void OutputTarget::State::GiveOwnerAndGroup(const struct stat& replaced) {
  struct stat created {};
  if (::fstat(descriptor, &created) != 0) Fail(path, "cannot examine the new file", errno);
  if (created.st_uid != replaced.st_uid || created.st_gid != replaced.st_gid) {
    if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) {
      ::fchown(descriptor, kUnchangedOwner, replaced.st_gid);
    }
    if (::fstat(descriptor, &created) != 0) Fail(path, "cannot examine the new file", errno);
  }
  if (created.st_uid != replaced.st_uid) finalMode &= ~kOthersWriteBits;
}

/// A regular file beside which no temporary file can be made (the folder is not the writer's)
/// is written in place, as a shell's redirection would: emptied at the first write.
void OutputTarget::State::OpenRegularInPlace(const struct stat& status, int reason) {
  descriptor = ::openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) Fail(path, "cannot open it", errno);
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) {
    Fail(path, "it changed while it was opened");
  }
  emptyBeforeWriting = true;
  if (note) {
    note(path + ": cannot create a temporary file beside it (" + std::strerror(reason) +
         "): the file is written in place, and is incomplete if the command fails");
  }
}

/// Creates the temporary file with `mode` (the umask takes its share); false with errno set when
/// the folder does not take it.
bool OutputTarget::State::CreateTemporary(mode_t mode) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string candidate = TemporaryName();
    // Registered before it exists and forgotten if it could not be made, all with the exit
    // signals held back: a signal in between removes neither a stranger's file nor leaves ours.
    const ExitSignalBlock block;
    PendingTemporaryFile registration(path.c_str(), folder, candidate.c_str());
    const int created = ::openat(folder, candidate.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (created >= 0) {
      descriptor = created;
      temporaryName = candidate;
      pending.emplace(std::move(registration));
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

OutputTarget::OutputTarget(const std::string& path, const WarningSink& note)
    : m_state(std::make_unique<State>()) {
  State& state = *m_state;
  state.path = path;
  state.note = note;
  if (path == kStandardStreamPath) {
    state.OpenStandardOutput();
    return;
  }
  if (path.empty()) Fail("''", "the path names no file");
  auto [folderPath, name] = SplitLastComponent(path);
  state.OpenFolder(folderPath, AT_FDCWD);
  state.name = name;
  state.Resolve();
}

OutputTarget::~OutputTarget() = default;

OutputTarget::OutputTarget(OutputTarget&&) noexcept = default;

const std::string& OutputTarget::Path() const { return m_state->path; }

void OutputTarget::Write(const char* data, std::size_t size) {
  State& state = *m_state;
  if (state.descriptor < 0) Fail(state.path, "it is already closed");
  if (state.emptyBeforeWriting) {
    if (::ftruncate(state.descriptor, 0) != 0) Fail(state.path, "cannot empty it", errno);
    state.emptyBeforeWriting = false;
  }
  while (size > 0) {
    const ssize_t count = ::write(state.descriptor, data, size);
    if (count < 0 && errno == EINTR) continue;
    // A file size limit (ulimit -f) ends the program by SIGXFSZ unless that is ignored
    // (ExitSignals does): then the write fails, and says why.
    if (count < 0 && errno == EFBIG) Fail(state.path, "file size limit exceeded writing it");
    if (count < 0) Fail(state.path, "write", errno);
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

void OutputTarget::Commit() {
  State& state = *m_state;
  if (state.descriptor < 0) Fail(state.path, "it is already closed");
  if (!state.pending) {
    if (state.emptyBeforeWriting && ::ftruncate(state.descriptor, 0) != 0) {
      Fail(state.path, "cannot empty it", errno);
    }
    const int descriptor = state.descriptor;
    state.descriptor = -1;
    if (state.ownsDescriptor && ::close(descriptor) != 0) Fail(state.path, "close", errno);
    state.Close();
    return;
  }
  if (state.setModeAtCommit && ::fchmod(state.descriptor, state.finalMode) != 0) {
    Fail(state.path, "cannot give the new file the permissions of the old one", errno);
  }
  if (::fsync(state.descriptor) != 0) Fail(state.path, "fsync", errno);
  const int descriptor = state.descriptor;
  state.descriptor = -1;
  if (::close(descriptor) != 0) Fail(state.path, "close", errno);
  {
    const ExitSignalBlock block;
    if (::renameat(state.folder, state.temporaryName.c_str(), state.folder, state.name.c_str()) !=
        0) {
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
