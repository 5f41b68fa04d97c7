// The LoadLibraryExW form of the module loader. Paths are UTF-8 and reach the loader as UTF-16,
// so that any file name works, whatever the process's ANSI code page. Loader errors are put in
// the system's words.
#include <windows.h>

#include <string>

#include "ModuleLoader.h"

namespace Tavix::QMF::detail {
namespace {

/// The system's text for `code`, followed by the code itself, e.g. "The specified module could
/// not be found (error 126)".
std::string ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  // Some messages have a place for the file's name; the path is said before the message.
  for (std::size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at)) {
    text.replace(at, 2, L"the module file");
  }
  std::string words;
  if (!text.empty()) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    words.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), words.data(), size,
                        nullptr, nullptr);
    words += ' ';
  }
  return words + "(error " + std::to_string(code) + ")";
}

/// `text` (UTF-8) as UTF-16; false when it is no valid UTF-8.
bool ToWide(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return false;
  wide.resize(static_cast<std::size_t>(size));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return true;
}

/// Adds the framework library's own folder to the folders that module loads search, once: a
/// module needs the framework's DLLs, and where they are installed (bin/) is not where the
/// modules are (lib/tavix/modules/), nor necessarily where the host program is. This plays the
/// part of the run path that ELF modules carry.
void SearchTheFrameworksFolder() {
  static const bool added = [] {
    HMODULE framework = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&SearchTheFrameworksFolder), &framework)) {
      return false;
    }
    std::wstring file(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(framework, file.data(), static_cast<DWORD>(file.size()))) ==
           file.size()) {
      file.resize(file.size() * 2);
    }
    if (length == 0) return false;
    file.resize(length);
    const std::size_t separator = file.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return false;
    return AddDllDirectory(file.substr(0, separator).c_str()) != nullptr;
  }();
  static_cast<void>(added);  // without it, modules still find what the host has loaded
}

}  // namespace

ModuleHandle OpenResidentModule(const std::string& path) {
  std::wstring widePath;
  if (!ToWide(path, widePath)) {
    ThrowModuleLoadFailure(__FILE__, __LINE__, path, "the path is not valid UTF-8");
  }
  // A path is made absolute, so that the module's own folder is searched for the libraries it
  // needs; a bare name is searched for. Both search the program's folder, the framework's and
  // the system's, never the current folder or PATH, where a stranger's library of the same name
  // could sit.
  SearchTheFrameworksFolder();
  DWORD flags = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  if (widePath.find_first_of(L"\\/") != std::wstring::npos) {
    const DWORD size = GetFullPathNameW(widePath.c_str(), 0, nullptr, nullptr);
    std::wstring fullPath(size, L'\0');
    const DWORD length = GetFullPathNameW(widePath.c_str(), size, fullPath.data(), nullptr);
    if (size == 0 || length == 0 || length >= size) {
      ThrowModuleLoadFailure(__FILE__, __LINE__, path, ErrorText(GetLastError()));
    }
    fullPath.resize(length);
    widePath = fullPath;
    flags |= LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR;
  }
  // No message box for a damaged or missing file: the failure is reported to the caller.
  DWORD previousMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  HMODULE module = LoadLibraryExW(widePath.c_str(), nullptr, flags);
  const DWORD loadError = GetLastError();
  SetThreadErrorMode(previousMode, nullptr);
  if (module == nullptr) ThrowModuleLoadFailure(__FILE__, __LINE__, path, ErrorText(loadError));
  // Pinned: no FreeLibrary unloads it, so that its objects never outlive their code.
  HMODULE pinned = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(module), &pinned)) {
    const DWORD pinError = GetLastError();
    FreeLibrary(module);
    ThrowModuleLoadFailure(__FILE__, __LINE__, path,
                           "the module cannot be kept loaded: " + ErrorText(pinError));
  }
  return module;
}

void DropModuleHold(ModuleHandle module) { FreeLibrary(static_cast<HMODULE>(module)); }

void* FindModuleFunction(ModuleHandle module, const std::string& path, const char* name) {
  FARPROC function = GetProcAddress(static_cast<HMODULE>(module), name);
  if (function == nullptr) {
    ThrowModuleLoadFailure(
        __FILE__, __LINE__, path,
        std::string("no ") + name + " entry (" + ErrorText(GetLastError()) + ")");
  }
  return reinterpret_cast<void*>(function);
}

}  // namespace Tavix::QMF::detail
