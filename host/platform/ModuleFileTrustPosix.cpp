// ModuleFileTrust on POSIX systems: the owner and mode of the module file and of every folder
// above it, after its links are resolved.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "host/platform/ModuleFileTrust.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Platform {
namespace {

/// Write bits for a file's group and for others.
constexpr mode_t kOthersWriteBits = S_IWGRP | S_IWOTH;

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

[[noreturn]] void Refuse(const std::string& module, const std::string& reason) {
  throw DataError("refusing to load the module " + module + ": " + reason);
}

/// The owner of `status` is root or the program's user.
bool HasTrustedOwner(const struct stat& status) {
  return status.st_uid == 0 || status.st_uid == ::geteuid();
}

/// Refuses `folder` (`status`) above the module `module`; `own` for the module's own folder.
void CheckFolder(const std::string& module, const std::string& folder, const struct stat& status,
                 bool own) {
  const std::string what = (own ? "its folder " : "the folder ") + folder;
  if (!S_ISDIR(status.st_mode)) Refuse(module, what + " is not a folder");
  if (!HasTrustedOwner(status)) {
    Refuse(module, what + " belongs to another user (" + std::to_string(status.st_uid) + ")");
  }
  if ((status.st_mode & kOthersWriteBits) == 0) return;
  // In a sticky folder only an entry's owner may rename or remove it: the next folder down
  // (checked in turn) stays where it is. The module's own folder would still take new files.
  if (!own && (status.st_mode & S_ISVTX) != 0) return;
  Refuse(module,
         what + " may be written by its group or others (mode " + ModeText(status.st_mode) + ")");
}

/// `path` made absolute (against the working folder) and spelt plainly.
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

/// Checks every folder above `file`, from its own up to the root; `follow`: through links.
void CheckFoldersAbove(const std::string& shown, const std::string& file, bool follow) {
  bool own = true;
  for (std::size_t slash = file.find_last_of('/'); slash != std::string::npos;
       slash = slash == 0 ? std::string::npos : file.find_last_of('/', slash - 1)) {
    const std::string folder = slash == 0 ? std::string("/") : file.substr(0, slash);
    struct stat status {};
    if ((follow ? ::stat(folder.c_str(), &status) : ::lstat(folder.c_str(), &status)) != 0) {
      Refuse(shown, "cannot examine the folder " + folder + ": " + std::strerror(errno));
    }
    CheckFolder(shown, folder, status, own);
    own = false;
  }
}

}  // namespace

std::string TrustedModulePath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) {
    if (errno == ENOENT) return path;
    Refuse(path, std::string("cannot examine it: ") + std::strerror(errno));
  }
  const std::string file = resolved.get();
  // Opened without waiting (a fifo would wait for a writer) and examined through the
  // descriptor, so that what is judged is what the path names now.
  const int descriptor =
      ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) Refuse(path, std::string("cannot open it: ") + std::strerror(errno));
  struct stat status {};
  const int examined = ::fstat(descriptor, &status);
  ::close(descriptor);
  if (examined != 0) Refuse(path, std::string("cannot examine it: ") + std::strerror(errno));
  const std::string shown = file == path ? path : path + " (" + file + ")";
  if (!S_ISREG(status.st_mode)) Refuse(shown, "it is not a regular file");
  if (!HasTrustedOwner(status)) {
    Refuse(shown, "it belongs to another user (" + std::to_string(status.st_uid) + ")");
  }
  if ((status.st_mode & kOthersWriteBits) != 0) {
    Refuse(shown,
           "it may be written by its group or others (mode " + ModeText(status.st_mode) + ")");
  }
  // Every folder from the module's own up to the root: along the path as it was given (its
  // links followed), which names the module folder the user chose, and along the file's own
  // path with no link left, which is what is loaded.
  CheckFoldersAbove(shown, AbsolutePath(path), true);
  if (file != path) CheckFoldersAbove(shown, file, false);
  return file;
}

}  // namespace Tavix::Host::Platform
