// The platform's loader, used directly by tests that look at a module as the system sees it,
// without the framework: open, find a symbol, close, ask what is loaded. One form per platform:
// DynamicLibraryPosix.cpp (dlopen) and DynamicLibraryWindows.cpp (LoadLibraryExW).
//
//   void* library = OpenLibrary(kUtilitiesModulePath, &error);
//   auto entry = reinterpret_cast<GetClassFactoryFunction>(FindLibrarySymbol(library,
//   "GetClassFactory"));
#pragma once

#include <string>

namespace Tavix::Testing {

/// Opens the library at `path` with every symbol bound, its symbols kept to itself, and takes
/// one hold of it. Null when it cannot be opened, with the loader's reason in `error`.
void* OpenLibrary(const std::string& path, std::string* error = nullptr);

/// A new hold of the library at `path` when it is loaded already, else null; never loads it.
void* HoldLoadedLibrary(const std::string& path);

/// Gives back one hold; the library is unloaded when no hold is left (and it may be unloaded).
/// False, with the loader's reason in `error`, when the loader refuses.
bool CloseLibrary(void* library, std::string* error = nullptr);

/// Whether the library at `path` is loaded now.
bool IsLibraryLoaded(const std::string& path);

/// The exported symbol `name` of the library, or null.
void* FindLibrarySymbol(void* library, const char* name);

/// The file of the loaded library or program whose image holds `address`; empty when none.
std::string LibraryFileOf(const void* address);

}  // namespace Tavix::Testing
