// Creating objects by class identifier, and the host's module registry.
//
//   CQMFPtr<IObjectFactory> factory = LoadModule("/opt/tavix/lib/tavix/modules/Tavix.CCO.Utilities.so");
//   CQMFPtr<IObject> checker = CreateQMFObjectWithArgs(kRawBoundsCheckerId, "2.1.73.0",
//       {chain, Real64::Create(lower), Real64::Create(upper)});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IObjectFactory.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::QMF {

/// Creates an object of class `classId`: the framework's built-in classes are asked first, then
/// every registered factory in registration order for FindType(classId, version); the first type
/// found creates the object from `args`. An empty version asks for the class in any version.
/// Throws "Tavix.QMF.Exception.ClassNotRegistered" with the identifier's text when no one has the
/// class. Exceptions of the creation function pass through. Thread-safe.
TAVIX_QMF_API CQMFPtr<IObject> CreateQMFObjectWithArgs(const QMF_GUID& classId,
                                                       const std::string& version,
                                                       const std::vector<CQMFPtr<IObject>>& args);

namespace detail {
TAVIX_QMF_API CQMFPtr<IObject> CreateQMFObjectWithCountedArgs(
    const QMF_GUID& classId, std::int32_t count, const std::vector<CQMFPtr<IObject>>& args);
}

/// The counted form: `count` must equal the number of arguments that follow (each a CQMFPtr of
/// any interface); a mismatch throws "Tavix.QMF.Exception.ArgumentCountMismatch". The class is
/// looked up in any version.
template <class... Args>
CQMFPtr<IObject> CreateQMFObjectWithArgs(const QMF_GUID& classId, std::int32_t count,
                                         const Args&... args) {
  std::vector<CQMFPtr<IObject>> list;
  list.reserve(sizeof...(Args));
  (list.push_back(CQMFPtr<IObject>(args)), ...);
  return detail::CreateQMFObjectWithCountedArgs(classId, count, list);
}

/// Loads a component module (`path` in UTF-8) with all its symbols bound (on ELF platforms with
/// dlopen, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE; on Windows with LoadLibraryExW, pinned), calls
/// its exported GetClassFactory, registers the factory and returns it. Loading a module that is
/// already loaded returns the factory registered for it the first time. A loaded module stays
/// loaded until the process ends, so that its objects never outlive their code. Throws
/// "Tavix.QMF.Exception.ModuleLoadFailed" naming the path and the reason in words when the file
/// is missing, is no module, is damaged or truncated (an ELF file's headers are checked against
/// the file before it is mapped), is built for another platform, or has no usable
/// GetClassFactory. Thread-safe.
TAVIX_QMF_API CQMFPtr<IObjectFactory> LoadModule(const std::string& path);

/// Registers a factory built in-process; a null one is ignored. Thread-safe.
TAVIX_QMF_API void RegisterFactory(const CQMFPtr<IObjectFactory>& factory);

/// Removes a factory registered by RegisterFactory (tests use it to leave the registry as they
/// found it). Returns whether it was registered. Thread-safe.
TAVIX_QMF_API bool UnregisterFactory(const CQMFPtr<IObjectFactory>& factory);

/// The registered factories, in registration order.
TAVIX_QMF_API std::vector<CQMFPtr<IObjectFactory>> GetRegisteredFactories();

}  // namespace Tavix::QMF
