// ExitSignals on Windows: a console control handler that removes pending temporary files and
// lets the default handler end the program. Windows runs the handler on a thread of its own, so
// the registry is guarded by a lock. Writing to a closed pipe is a failed write on Windows, not
// a signal.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "host/platform/ExitSignals.h"
#include "host/platform/ExitSignalsWindows.h"

namespace Tavix::Host::Platform {
namespace {

struct PendingFiles {
  std::mutex mutex;
  std::vector<std::wstring> paths;
};

PendingFiles& ThePendingFiles() {
  // Never destroyed: the handler may run while the program's static objects go away.
  static PendingFiles* files = new PendingFiles;
  return *files;
}

BOOL WINAPI RemovePendingFiles(DWORD /*event*/) {
  PendingFiles& files = ThePendingFiles();
  const std::lock_guard<std::mutex> lock(files.mutex);
  for (const std::wstring& path : files.paths) DeleteFileW(path.c_str());
  files.paths.clear();
  return FALSE;  // the next handler, in the end the default one, ends the program
}

}  // namespace

void RegisterPendingFile(const std::wstring& path) {
  PendingFiles& files = ThePendingFiles();
  const std::lock_guard<std::mutex> lock(files.mutex);
  files.paths.push_back(path);
}

void ForgetPendingFile(const std::wstring& path) noexcept {
  PendingFiles& files = ThePendingFiles();
  const std::lock_guard<std::mutex> lock(files.mutex);
  const auto found = std::find(files.paths.begin(), files.paths.end(), path);
  if (found != files.paths.end()) files.paths.erase(found);
}

void InstallExitSignalHandlers() { SetConsoleCtrlHandler(&RemovePendingFiles, TRUE); }

}  // namespace Tavix::Host::Platform
