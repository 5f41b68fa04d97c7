// Finding and loading the two component modules, and creating the host's components from them.
//
//   ComponentModules modules = LoadComponentModules(DefaultModuleDirectory());
//   CalibrationComponents components = CreateCalibrationComponents(modules);
//   components.utilities->GetMassErrorStdDevPpm(chain, raws, references);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tavix/CCO/ICalibrationTOFUtilities.h"
#include "Tavix/CCO/ICalibrationUtilities.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IObjectFactory.h"

namespace Tavix::Host {

/// File names of the modules the host loads.
inline constexpr const char* kUtilitiesModuleFile = "Tavix.CCO.Utilities" TAVIX_MODULE_SUFFIX;
inline constexpr const char* kTransformationModuleFile =
    "Tavix.CCO.Transformation" TAVIX_MODULE_SUFFIX;

/// Qualified type names of the components the host creates through the factories.
inline constexpr const char* kCalibrationUtilitiesTypeName =
    "Tavix.CCO.Utilities.CalibrationUtilities";
inline constexpr const char* kCalibrationTOFUtilitiesTypeName =
    "Tavix.CCO.Utilities.CalibrationTOFUtilities";

/// The factories of the loaded modules, in load order (utilities, then transformation), each
/// module once. The modules stay loaded, and their factories registered with the framework, until
/// the process ends; this only holds references to the factories.
struct ComponentModules {
  std::string directory;
  std::vector<QMF::CQMFPtr<QMF::IObjectFactory>> factories;
};

/// The components a report works with, created through the utilities module's factory.
struct CalibrationComponents {
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  QMF::CQMFPtr<CCO::ICalibrationTOFUtilities> tofUtilities;
};

/// Where the modules are when no folder is given: beside the running executable when the
/// utilities module is there (a build tree), else the installed module folder relative to it
/// (<prefix>/bin -> <prefix>/lib/tavix/modules).
std::string DefaultModuleDirectory();

/// Loads both modules from `directory` through the framework; a file that is the other module's
/// file under a second name (a symbolic or hard link) is loaded and listed once. Throws DataError
/// naming the module file once, with the loader's reason, when one cannot be loaded, and naming
/// the file or folder and why before anything is loaded when another user could have put the
/// file there or change it (platform/ModuleFileTrust.h has the rule).
ComponentModules LoadComponentModules(const std::string& directory);

/// Finds both components by qualified type name in the modules' factories and creates them.
/// Throws DataError when a type is missing or its object lacks the expected interface.
CalibrationComponents CreateCalibrationComponents(const ComponentModules& modules);

/// Loads the modules from `directory` (DefaultModuleDirectory() when none is given) and creates
/// the components, each step's out-of-memory failure named after the step. The modules stay loaded
/// until the process ends; the components keep what they need.
CalibrationComponents LoadCalibrationComponents(const std::optional<std::string>& directory);

}  // namespace Tavix::Host
