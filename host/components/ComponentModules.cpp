// Finding and loading the two component modules, and creating the host's components from them.
#include "host/components/ComponentModules.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "Tavix/QMF/IException.h"
#include "Tavix/QMF/ObjectCreation.h"
#include "host/platform/ExecutableFile.h"
#include "host/platform/ModuleFileTrust.h"
#include "host/support/Failures.h"
#include "host/support/OutOfMemory.h"

#ifndef TAVIX_RELATIVE_MODULE_DIR
#error "the build defines TAVIX_RELATIVE_MODULE_DIR, the module folder relative to the program"
#endif

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;

/// Creates the object of `typeName` through the first factory that has the type, and cross-casts
/// it to `Interface`.
template <class Interface>
QMF::CQMFPtr<Interface> CreateComponent(const ComponentModules& modules,
                                        const std::string& typeName, const char* interfaceName) {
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

/// The loader's reason for a failed load of `path`, without the path in front of it. The
/// framework's exception carries "path: reason" as its argument (its message puts a sentence of
/// its own before that), and the loader's own reason may name the path once more.
std::string LoadFailureReason(const QMF::IException& exception, const std::string& path) {
  const std::string text =
      exception.HasArgument() ? exception.GetArgument() : exception.GetMessage();
  const std::string prefix = path + ": ";
  std::size_t start = 0;
  while (text.compare(start, prefix.size(), prefix) == 0) start += prefix.size();
  return text.substr(start);
}

/// Whether `path` names the same file as one of `loaded` (through a symbolic or a hard link).
/// A path that cannot be compared (a missing file) is left to the loader to report.
bool IsLoadedAlready(const fs::path& path, const std::vector<fs::path>& loaded) {
  for (const fs::path& other : loaded) {
    std::error_code error;
    if (fs::equivalent(path, other, error)) return true;
  }
  return false;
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

ComponentModules LoadComponentModules(const std::string& directory) {
  ComponentModules modules;
  modules.directory = directory;
  std::vector<fs::path> loaded;
  for (const char* file : {kUtilitiesModuleFile, kTransformationModuleFile}) {
    const fs::path modulePath = fs::u8path(directory) / file;
    // One module file under two names is one module: its factory is listed once.
    if (IsLoadedAlready(modulePath, loaded)) continue;
    const std::string path = modulePath.u8string();
    const std::string trusted = Platform::TrustedModulePath(path);
    try {
      modules.factories.push_back(QMF::LoadModule(trusted));
    } catch (const QMF::CQMFPtr<QMF::IException>& exception) {
      throw DataError("cannot load a module: " + path + ": " +
                      LoadFailureReason(*exception, trusted));
    }
    if (!modules.factories.back()) throw DataError("the module " + path + " gave no factory");
    loaded.push_back(modulePath);
  }
  return modules;
}

CalibrationComponents CreateCalibrationComponents(const ComponentModules& modules) {
  CalibrationComponents components;
  components.utilities = CreateComponent<CCO::ICalibrationUtilities>(
      modules, kCalibrationUtilitiesTypeName, "ICalibrationUtilities");
  components.tofUtilities = CreateComponent<CCO::ICalibrationTOFUtilities>(
      modules, kCalibrationTOFUtilitiesTypeName, "ICalibrationTOFUtilities");
  return components;
}

CalibrationComponents LoadCalibrationComponents(const std::optional<std::string>& directory) {
  const ComponentModules modules = WhileDoing("loading the modules", [&] {
    return LoadComponentModules(directory ? *directory : DefaultModuleDirectory());
  });
  return WhileDoing("creating the components",
                    [&] { return CreateCalibrationComponents(modules); });
}

}  // namespace Tavix::Host
