// Object creation by class identifier, the factory registry and module loading.
#include "Tavix/QMF/ObjectCreation.h"

#include <map>
#include <mutex>
#include <string>

#include "BuiltinTypes.h"
#include "ModuleLoader.h"
#include "Tavix/QMF/IException.h"

namespace Tavix::QMF {
namespace {

/// The signature every module exports as GetClassFactory.
using GetClassFactoryFunction = CQMFPtr<IObject>* (*)();

struct Registry {
  std::mutex mutex;  // guards factories
  std::vector<CQMFPtr<IObjectFactory>> factories;
  // Serialises LoadModule and guards modules: the modules loaded so far, by their loader
  // handle, with the factory registered for each. A module's GetClassFactory runs under this
  // lock only, so it may create objects itself.
  std::mutex loadMutex;
  std::map<void*, CQMFPtr<IObjectFactory>> modules;
};

Registry& TheRegistry() {
  // Never destroyed: objects may be released by other libraries' static destructors at exit,
  // after this library's own would have run. The factories it holds are released by
  // ReleaseRegistryAtExit instead.
  static Registry* registry = new Registry;
  return *registry;
}

// Drops the registry's references when the framework library is unloaded, so that leak
// checkers see every factory destroyed.
struct RegistryReleaser {
  ~RegistryReleaser() {
    Registry& registry = TheRegistry();
    std::vector<CQMFPtr<IObjectFactory>> factories;
    std::map<void*, CQMFPtr<IObjectFactory>> modules;
    {
      std::lock_guard<std::mutex> loadLock(registry.loadMutex);
      std::lock_guard<std::mutex> lock(registry.mutex);
      factories.swap(registry.factories);
      modules.swap(registry.modules);
    }
  }
} g_registryReleaser;

CQMFPtr<IType> FindBuiltinType(const QMF_GUID& classId) {
  if (classId == GetExceptionClassId()) return detail::ExceptionClassType();
  return nullptr;
}

CQMFPtr<IObject> Create(const QMF_GUID& classId, const std::string& version,
                        const std::vector<CQMFPtr<IObject>>& args) {
  if (CQMFPtr<IType> builtin = FindBuiltinType(classId)) return builtin->CreateObject(args);
  // Asked outside the lock: a creation function may itself create objects.
  for (const CQMFPtr<IObjectFactory>& factory : GetRegisteredFactories()) {
    CQMFPtr<IType> type = version.empty() ? factory->FindType(classId)
                                          : factory->FindType(classId, version);
    if (type) return type->CreateObject(args);
  }
  detail::ThrowFrameworkException(__FILE__, __LINE__, "Tavix::QMF::CreateQMFObjectWithArgs",
                                  "Tavix.QMF.Exception.ClassNotRegistered",
                                  GuidToString(classId));
}

}  // namespace

namespace detail {
void ThrowModuleLoadFailure(const char* sourceFile, int line, const std::string& path,
                            const std::string& reason) {
  ThrowFrameworkException(sourceFile, line, "Tavix::QMF::LoadModule",
                          "Tavix.QMF.Exception.ModuleLoadFailed", path + ": " + reason);
}
}  // namespace detail

CQMFPtr<IObject> CreateQMFObjectWithArgs(const QMF_GUID& classId, const std::string& version,
                                         const std::vector<CQMFPtr<IObject>>& args) {
  return Create(classId, version, args);
}

namespace detail {
CQMFPtr<IObject> CreateQMFObjectWithCountedArgs(const QMF_GUID& classId, std::int32_t count,
                                                const std::vector<CQMFPtr<IObject>>& args) {
  if (count < 0 || static_cast<std::size_t>(count) != args.size()) {
    ThrowFrameworkException(__FILE__, __LINE__, "Tavix::QMF::CreateQMFObjectWithArgs",
                            "Tavix.QMF.Exception.ArgumentCountMismatch",
                            "count " + std::to_string(count) + " given with " +
                                std::to_string(args.size()) + " arguments");
  }
  return Create(classId, std::string(), args);
}
}  // namespace detail

CQMFPtr<IObjectFactory> LoadModule(const std::string& path) {
  // The loader keeps its own count of handles; one lock keeps the first load of a module and
  // its registration together, so that concurrent loads of one file register one factory.
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> loadLock(registry.loadMutex);
  const detail::ModuleHandle handle = detail::OpenResidentModule(path);
  const auto known = registry.modules.find(handle);
  if (known != registry.modules.end()) {
    detail::DropModuleHold(handle);  // the module stays loaded; this only drops the extra hold
    return known->second;
  }
  void* symbol = nullptr;
  try {
    symbol = detail::FindModuleFunction(handle, path, "GetClassFactory");
  } catch (...) {
    detail::DropModuleHold(handle);
    throw;
  }
  const auto getClassFactory = reinterpret_cast<GetClassFactoryFunction>(symbol);
  CQMFPtr<IObject>* heapPointer = getClassFactory();
  if (heapPointer == nullptr) {
    detail::ThrowModuleLoadFailure(__FILE__, __LINE__, path, "GetClassFactory returned null");
  }
  // The module's heap pointer is freed by the module's own deleting destructor.
  CQMFPtr<IObjectFactory> factory(*heapPointer);
  delete heapPointer;
  if (!factory) {
    detail::ThrowModuleLoadFailure(__FILE__, __LINE__, path,
                                   "GetClassFactory returned no IObjectFactory");
  }
  registry.modules.emplace(handle, factory);
  RegisterFactory(factory);
  return factory;
}

void RegisterFactory(const CQMFPtr<IObjectFactory>& factory) {
  if (!factory) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.factories.push_back(factory);
}

bool UnregisterFactory(const CQMFPtr<IObjectFactory>& factory) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (auto it = registry.factories.begin(); it != registry.factories.end(); ++it) {
    if (it->IsSameObject(factory)) {
      registry.factories.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<CQMFPtr<IObjectFactory>> GetRegisteredFactories() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.factories;
}

}  // namespace Tavix::QMF
