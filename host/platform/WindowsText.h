// Text at the Windows API's boundary: UTF-8 (the host's strings) to and from UTF-16 (the wide
// API, which alone reaches every file name), and the system's words for an error code.
//
//   HANDLE file = CreateFileW(Widen(path).c_str(), ...);
//   if (file == INVALID_HANDLE_VALUE) Fail(path, ErrorText(GetLastError()));
#pragma once

#include <string>

namespace Tavix::Host::Platform {

/// `text` (UTF-8) as UTF-16. Throws DataError naming `text` when it is no valid UTF-8.
std::wstring Widen(const std::string& text);

/// `text` (UTF-16) as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(const std::wstring& text);

/// The system's message for the error `code` (GetLastError), without its line end.
std::string ErrorText(unsigned long code);

}  // namespace Tavix::Host::Platform
