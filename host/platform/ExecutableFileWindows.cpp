// ExecutableFile on Windows: the file the process was started from, in UTF-16.
#include <windows.h>

#include "host/platform/ExecutableFile.h"
#include "host/platform/WindowsText.h"

namespace Tavix::Host::Platform {

std::optional<std::string> ExecutableFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A name that fills the buffer may have been cut: try again with more room.
    if (length < path.size()) {
      path.resize(length);
      return Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace Tavix::Host::Platform
