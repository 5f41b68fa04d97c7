// Writing a file so that readers see either its old content or the whole new one.
#pragma once

#include <string>
#include <string_view>

namespace Tavix::Host {

/// Writes `content` to a new temporary file in the folder of `path`, flushes it to disk and
/// renames it over `path`. On any failure the temporary file is removed, `path` is left as it
/// was, and DataError names `path` and the system's reason. The new file gets the permissions
/// of a newly created file (0666 less the umask).
void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace Tavix::Host
