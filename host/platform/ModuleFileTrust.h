// ModuleFileTrust: whether a module file may be loaded, judged by who may change it.
//
//   const std::string load =
//   TrustedModulePath("/opt/tavix/lib/tavix/modules/Tavix.CCO.Utilities.so");
//   QMF::LoadModule(load);
#pragma once

#include <string>

namespace Tavix::Host::Platform {

/// Loading a module runs its code as the user of the program: a module that another user could
/// have put in place, or could replace, would run that user's code. Throws DataError naming the
/// file or folder and the reason, as ssh does with its strict modes, when the module file at
/// `path` (UTF-8) may not be loaded:
/// - on POSIX systems, the file (its links followed) is not a regular file (a fifo or a device
///   is never opened as a module, so loading cannot hang on it), or it, its folder or any folder
///   above belongs to someone other than root and the program's user, or may be written by its
///   group or others; a folder above the module's own may be written by others when it is
///   sticky (as /tmp is), where nobody but its owner may rename or remove the next folder down;
/// - on Windows, the module's folder may be written by Everyone.
/// Returns the path to load: on POSIX systems the file's own path with no link left in it, so
/// that the loader opens what was judged (a link swapped meanwhile changes nothing); on Windows
/// `path`. A file that does not exist passes as `path`: the loader says it is missing.
std::string TrustedModulePath(const std::string& path);

}  // namespace Tavix::Host::Platform
