// Whether standard error is a terminal, on POSIX systems.
#include <unistd.h>

#include "host/platform/Terminal.h"

namespace Tavix::Host::Platform {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace Tavix::Host::Platform
