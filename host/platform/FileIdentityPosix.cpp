// FileIdentity on POSIX systems: the device and inode numbers of stat.
#include <sys/stat.h>
#include <unistd.h>

#include "host/platform/FileIdentity.h"

namespace Tavix::Host::Platform {
namespace {

// Takes a path through stat and a standard stream through fstat, then passes both through one
// regular-file check, so identities from either route can be compared.
std::optional<FileIdentity> IdentityOfRegular(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  // Inode numbers repeat across file systems: inode 12 on two disks is told apart only by the
  // device.
  return FileIdentity{static_cast<std::uintmax_t>(status.st_dev),
                      static_cast<std::uintmax_t>(status.st_ino)};
}

std::optional<FileIdentity> IdentifyDescriptor(int descriptor) {
  struct stat status {};
  // A descriptor closed before the program started fails here and yields nothing.
  if (::fstat(descriptor, &status) != 0) return std::nullopt;
  return IdentityOfRegular(status);
}

}  // namespace

std::optional<FileIdentity> IdentifyRegularFile(const std::string& path) {
  struct stat status {};
  // A dangling symbolic link fails here too, like a missing file.
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOfRegular(status);
}

std::optional<FileIdentity> IdentifyStandardInput() { return IdentifyDescriptor(STDIN_FILENO); }

std::optional<FileIdentity> IdentifyStandardOutput() { return IdentifyDescriptor(STDOUT_FILENO); }

}  // namespace Tavix::Host::Platform
