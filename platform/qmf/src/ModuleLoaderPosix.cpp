// The dlopen form of the module loader. The file is checked before dlopen: the loader maps the
// file's segments as its program headers describe them, and a segment that reaches past the end
// of a truncated file faults (SIGBUS) on first touch instead of failing the load.
#include <dlfcn.h>

#include "ElfImageCheck.h"
#include "ModuleLoader.h"

namespace Tavix::QMF::detail {
namespace {

std::string LoaderError() {
  const char* error = dlerror();
  return error != nullptr ? std::string(error) : std::string("unknown loader error");
}

}  // namespace

ModuleHandle OpenResidentModule(const std::string& path) {
  // A name without a slash is searched for by dlopen; only a path names the file it will map.
  if (path.find('/') != std::string::npos) {
    const std::string fault = CheckElfImageFile(path);
    if (!fault.empty()) ThrowModuleLoadFailure(__FILE__, __LINE__, path, fault);
  }
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) ThrowModuleLoadFailure(__FILE__, __LINE__, path, LoaderError());
  return handle;
}

// RTLD_NODELETE keeps the module mapped; this only drops the loader's count of handles.
void DropModuleHold(ModuleHandle module) { dlclose(module); }

void* FindModuleFunction(ModuleHandle module, const std::string& path, const char* name) {
  dlerror();
  void* symbol = dlsym(module, name);
  if (symbol == nullptr) {
    ThrowModuleLoadFailure(__FILE__, __LINE__, path,
                           std::string("no ") + name + " entry (" + LoaderError() + ")");
  }
  return symbol;
}

}  // namespace Tavix::QMF::detail
