// The LoadLibraryExW form of the tests' direct loader access. Paths are UTF-8.
#include <windows.h>

#include <string>

#include "support/DynamicLibrary.h"
#include "support/WideText.h"

namespace Tavix::Testing {
namespace {

// Passes HMODULE handles around as void* and makes paths absolute before the loader sees them. The
// two path queries retry with larger buffers until the result fits. SetError must directly follow
// the failing call, since later calls can replace the last error.
void SetError(std::string* error) {
  if (error != nullptr) *error = "Windows error " + std::to_string(GetLastError());
}

/// `path` as the loader names a loaded library: absolute, with backslashes.
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Widen(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return wide;
    // A length that fits excludes the terminator; otherwise it is the size needed, terminator
    // included. With 260 characters at first, a 300-character path returns 301 and is retried with
    // 302.
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length + 1);
  }
}

}  // namespace

void* OpenLibrary(const std::string& path, std::string* error) {
  // The altered search looks for dependencies in the library's own directory, and requires an
  // absolute path.
  HMODULE library = LoadLibraryExW(FullPath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) SetError(error);
  return library;
}

void* HoldLoadedLibrary(const std::string& path) {
  HMODULE library = nullptr;
  // Without flags a successful lookup adds a reference, which the caller gives back through
  // CloseLibrary.
  if (!GetModuleHandleExW(0, FullPath(path).c_str(), &library)) return nullptr;
  return library;
}

bool CloseLibrary(void* library, std::string* error) {
  if (FreeLibrary(static_cast<HMODULE>(library))) return true;
  SetError(error);
  return false;
}

bool IsLibraryLoaded(const std::string& path) {
  HMODULE library = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, FullPath(path).c_str(),
                            &library) != 0;
}

void* FindLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string LibraryFileOf(const void* address) {
  HMODULE library = nullptr;
  // FROM_ADDRESS makes the name argument an address inside the module, hence the cast.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &library)) {
    return {};
  }
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(library, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    // A truncated name returns the full buffer size, so an equal length means retrying, first with
    // 520 instead of 260.
    if (length < name.size()) {
      name.resize(length);
      return Narrow(name);
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace Tavix::Testing
