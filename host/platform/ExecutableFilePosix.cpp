// ExecutableFile on Linux: the kernel's link to the running executable.
#include <filesystem>
#include <system_error>

#include "host/platform/ExecutableFile.h"

namespace Tavix::Host::Platform {

std::optional<std::string> ExecutableFile() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable.string();
}

}  // namespace Tavix::Host::Platform
