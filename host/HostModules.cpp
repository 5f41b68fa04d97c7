// Finding and loading the two component modules, and creating the host's components from them.
#include "host/HostModules.h"

#include <filesystem>
#include <system_error>

#include "Tavix/QMF/IException.h"
#include "Tavix/QMF/ObjectCreation.h"
#include "host/HostErrors.h"
#include "host/platform/ExecutableFile.h"

#ifndef TAVIX_RELATIVE_MODULE_DIR
#error "the build defines TAVIX_RELATIVE_MODULE_DIR, the module folder relative to the program"
#endif

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;

/// Creates the object of `typeName` through the first factory that has the type, and cross-casts
/// it to `Interface`.
template <class Interface>
QMF::CQMFPtr<Interface> CreateComponent(const HostModules& modules, const std::string& typeName,
                                        const char* interfaceName) {
  for (const QMF::CQMFPtr<QMF::IObjectFactory>& factory : modules.factories) {
    const QMF::CQMFPtr<QMF::IType> type = factory->FindType(typeName);
    if (!type) continue;
    QMF::CQMFPtr<Interface> component(factory->CreateInstance(type->GetGuid()));
    if (!component) {
      throw DataError("the component " + typeName + " does not implement " + interfaceName);
    }
    return component;
  }
  throw DataError("no loaded module offers the component " + typeName + " (modules in " +
                  modules.directory + ")");
}

}  // namespace

std::string DefaultModuleDirectory() {
  const std::optional<std::string> executable = Platform::ExecutableFile();
  if (!executable) return TAVIX_RELATIVE_MODULE_DIR;
  // Paths are UTF-8 strings everywhere in the host, so that any name works on every system.
  const fs::path folder = fs::u8path(*executable).parent_path();
  std::error_code error;
  if (fs::exists(folder / kUtilitiesModuleFile, error)) return folder.u8string();
  return (folder / TAVIX_RELATIVE_MODULE_DIR).lexically_normal().u8string();
}

HostModules LoadHostModules(const std::string& directory) {
  HostModules modules;
  modules.directory = directory;
  for (const char* file : {kUtilitiesModuleFile, kTransformationModuleFile}) {
    const std::string path = (fs::u8path(directory) / file).u8string();
    try {
      modules.factories.push_back(QMF::LoadModule(path));
    } catch (const QMF::CQMFPtr<QMF::IException>& exception) {
      // The framework's message names the path and the loader's reason.
      throw DataError("cannot load a module: " + exception->GetMessage());
    }
    if (!modules.factories.back()) throw DataError("the module " + path + " gave no factory");
  }
  return modules;
}

HostComponents CreateHostComponents(const HostModules& modules) {
  HostComponents components;
  components.utilities = CreateComponent<CCO::ICalibrationUtilities>(
      modules, kCalibrationUtilitiesTypeName, "ICalibrationUtilities");
  components.tofUtilities = CreateComponent<CCO::ICalibrationTOFUtilities>(
      modules, kCalibrationTOFUtilitiesTypeName, "ICalibrationTOFUtilities");
  return components;
}

}  // namespace Tavix::Host
