// The Windows side of ExitSignals that output files use: the temporary files a console stop
// removes.
#pragma once

#include <string>

namespace Tavix::Host::Platform {

/// Registers a temporary file that a console stop (Ctrl+C, Ctrl+Break, a closed console, a
/// logoff or shutdown) removes before the program ends. Register before the file is created.
void RegisterPendingFile(const std::wstring& path);

/// Ends a registration of RegisterPendingFile (once the file is renamed or removed).
void ForgetPendingFile(const std::wstring& path) noexcept;

}  // namespace Tavix::Host::Platform
