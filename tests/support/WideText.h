// UTF-8 and UTF-16 text, for tests that call the Windows API's wide forms.
//
//   CreateFileW(Widen(path).c_str(), ...);
#pragma once

#include <string>

namespace Tavix::Testing {

/// `text` (UTF-8) as UTF-16.
std::wstring Widen(const std::string& text);

/// `text` (UTF-16) as UTF-8.
std::string Narrow(const std::wstring& text);

}  // namespace Tavix::Testing
