// Shared pieces of the calibrate tests.
#include "calibrate/CalibrateTestSupport.h"

#include <filesystem>
#include <sstream>

#include "host/HostMain.h"
#include "support/ModulePaths.h"

namespace Tavix::Host::Testing {

std::string TestModuleFolder() {
  return std::filesystem::path(Tavix::Testing::kUtilitiesModulePath).parent_path().string();
}

const HostComponents& TestComponents() {
  static const HostComponents components =
      CreateHostComponents(LoadHostModules(TestModuleFolder()));
  return components;
}

HostRun RunInProcess(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tavix-calib");
  arguments.push_back("--module-dir");
  arguments.push_back(TestModuleFolder());
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunHost(static_cast<int>(argv.size()), argv.data(), out, err);
  return HostRun{code, out.str(), err.str()};
}

std::vector<CalibrationPoint> PointsOf(const std::vector<double>& raws,
                                       const std::vector<double>& masses) {
  std::vector<CalibrationPoint> points;
  for (std::size_t i = 0; i < raws.size() && i < masses.size(); ++i) {
    points.push_back(CalibrationPoint{raws[i], masses[i], i + 1});
  }
  return points;
}

}  // namespace Tavix::Host::Testing
