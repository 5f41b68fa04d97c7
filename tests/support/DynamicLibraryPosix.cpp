// The dlopen form of the tests' direct loader access.
#include <dlfcn.h>

#include "support/DynamicLibrary.h"

namespace Tavix::Testing {
namespace {

// Wraps dlopen handles, where each successful open or hold adds a reference that CloseLibrary
// gives back. Failure text comes from dlerror, which also clears it, so it is read once, straight
// after the failing call.
void SetError(std::string* error) {
  if (error == nullptr) return;
  const char* text = dlerror();
  *error = text != nullptr ? text : "unknown loader error";
}

}  // namespace

void* OpenLibrary(const std::string& path, std::string* error) {
  dlerror();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) SetError(error);
  return library;
}

void* HoldLoadedLibrary(const std::string& path) {
  // RTLD_NOLOAD yields a handle only for a library already loaded, and that handle counts as a
  // hold.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

bool CloseLibrary(void* library, std::string* error) {
  dlerror();
  if (dlclose(library) == 0) return true;
  SetError(error);
  return false;
}

bool IsLibraryLoaded(const std::string& path) {
  void* library = HoldLoadedLibrary(path);
  if (library == nullptr) return false;
  // Drops the hold the probe itself took, which would otherwise keep the library loaded.
  dlclose(library);
  return true;
}

void* FindLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

std::string LibraryFileOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

}  // namespace Tavix::Testing
