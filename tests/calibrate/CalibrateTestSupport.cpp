// Shared pieces of the calibrate tests.
#include "calibrate/CalibrateTestSupport.h"

#include <filesystem>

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

std::vector<CalibrationPoint> PointsOf(const std::vector<double>& raws,
                                       const std::vector<double>& masses) {
  std::vector<CalibrationPoint> points;
  for (std::size_t i = 0; i < raws.size() && i < masses.size(); ++i) {
    points.push_back(CalibrationPoint{raws[i], masses[i], i + 1});
  }
  return points;
}

}  // namespace Tavix::Host::Testing
