// Whether standard error is a console, on Windows.
#include <windows.h>

#include "host/platform/Terminal.h"

namespace Tavix::Host::Platform {

bool StandardErrorIsTerminal() {
  // GetConsoleMode succeeds only for a console handle, not for a file or a pipe.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace Tavix::Host::Platform
