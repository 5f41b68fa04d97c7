// The folder of the running program, from which the host finds what is installed beside it.
//
//   std::optional<std::filesystem::path> folder = ExecutableFolder();  // e.g. /opt/tavix/bin
#pragma once

#include <filesystem>
#include <optional>

namespace Tavix::Host::Platform {

/// The folder of the running executable, or nothing when the system does not say. The only
/// place that asks the operating system for it.
std::optional<std::filesystem::path> ExecutableFolder();

}  // namespace Tavix::Host::Platform
