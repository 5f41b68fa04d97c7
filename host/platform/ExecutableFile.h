// ExecutableFile: where the running program's file is, to find what is installed beside it.
//
//   if (const std::optional<std::string> program = ExecutableFile()) ...
#pragma once

#include <optional>
#include <string>

namespace Tavix::Host::Platform {

/// The path (UTF-8) of the running program's file, or nothing when the system cannot say.
std::optional<std::string> ExecutableFile();

}  // namespace Tavix::Host::Platform
