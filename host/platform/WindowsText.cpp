// UTF-8 and UTF-16 conversions and error messages with the Windows API.
#include <windows.h>

#include "host/platform/WindowsText.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Platform {

std::wstring Widen(const std::string& text) {
  // MultiByteToWideChar treats a length of 0 as an error, so without this return an empty string
  // would be reported as invalid UTF-8.
  if (text.empty()) return {};
  // With no output buffer the call only returns the number of UTF-16 units needed. The length is
  // passed explicitly, so no terminator is counted: "é.csv" is 6 bytes and gives 5.
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) throw DataError(text + ": the name is not valid UTF-8");
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  // Without WC_ERR_INVALID_CHARS an unpaired surrogate is replaced rather than refused, so unlike
  // Widen this has no throw for malformed text.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

std::string ErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // ALLOCATE_BUFFER makes the system store a new buffer's address through the cast pointer, to be
  // released with LocalFree. IGNORE_INSERTS leaves "%1" in the text, since no arguments are
  // passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // When no message is found, length is 0 and the text stays empty, which leads to the bare
  // "Windows error" form below.
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  // Some messages have a place for the file's name; the path is said before the message.
  for (std::size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at)) {
    text.replace(at, 2, L"the file");
  }
  if (text.empty()) return "Windows error " + std::to_string(code);
  return Narrow(text) + " (error " + std::to_string(code) + ")";
}

}  // namespace Tavix::Host::Platform
