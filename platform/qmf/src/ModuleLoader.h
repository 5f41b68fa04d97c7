// The platform's dynamic loader, as LoadModule uses it: open a module file so that it stays
// loaded until the process ends, and find its entry. One form per platform: ModuleLoaderPosix.cpp
// (dlopen) and ModuleLoaderWindows.cpp (LoadLibraryExW).
#pragma once

#include <string>

namespace Tavix::QMF::detail {

/// A module opened by OpenResidentModule: the loader's handle, the same for every opening of one
/// module file.
using ModuleHandle = void*;

/// Opens the module file at `path` (UTF-8) with all its symbols bound and keeps it loaded until
/// the process ends, also when the returned hold is dropped. Each call takes one hold, which
/// DropModuleHold gives back. Throws "Tavix.QMF.Exception.ModuleLoadFailed" naming the path and,
/// in words, why the file cannot be loaded. Not thread-safe for one file: LoadModule serialises.
ModuleHandle OpenResidentModule(const std::string& path);

/// Gives back one hold of OpenResidentModule; the module stays loaded.
void DropModuleHold(ModuleHandle module);

/// The address of the function `name` that the module exports. Throws
/// "Tavix.QMF.Exception.ModuleLoadFailed" naming `path` when the module has no such export.
void* FindModuleFunction(ModuleHandle module, const std::string& path, const char* name);

/// Throws "Tavix.QMF.Exception.ModuleLoadFailed" from LoadModule with "<path>: <reason>".
[[noreturn]] void ThrowModuleLoadFailure(const char* sourceFile, int line, const std::string& path,
                                         const std::string& reason);

}  // namespace Tavix::QMF::detail
