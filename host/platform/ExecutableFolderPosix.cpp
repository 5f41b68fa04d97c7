// The folder of the running program, as Linux tells it.
#include "host/platform/ExecutableFolder.h"

#include <system_error>

namespace Tavix::Host::Platform {
namespace {

/// The running executable, as the kernel links it.
constexpr const char* kSelfExecutableLink = "/proc/self/exe";

}  // namespace

std::optional<std::filesystem::path> ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path executable =
      std::filesystem::read_symlink(kSelfExecutableLink, error);
  if (error) return std::nullopt;
  return executable.parent_path();
}

}  // namespace Tavix::Host::Platform
