// Whether the program's standard error is a terminal, for output meant for a person watching
// (a progress line), never for a file or a pipe.
#pragma once

namespace Tavix::Host::Platform {

bool StandardErrorIsTerminal();

}  // namespace Tavix::Host::Platform
