// Shared pieces of the calibrate tests: the module's components, and points made from a law.
#pragma once

#include <string>
#include <vector>

#include "host/HostModules.h"
#include "host/PointsFile.h"
#include "host/TimeLaw.h"

namespace Tavix::Host::Testing {

/// The components of the built modules, loaded once per test process.
const HostComponents& TestComponents();

/// The folder of the built modules.
std::string TestModuleFolder();

/// What an in-process run of the program gave.
struct HostRun {
  int code = -1;
  std::string out;
  std::string err;
};

/// RunHost with `arguments` (without the program name) and --module-dir of the built modules.
HostRun RunInProcess(std::vector<std::string> arguments);

/// Calibration points (raw, reference) for `raws` and `masses` taken pairwise.
std::vector<CalibrationPoint> PointsOf(const std::vector<double>& raws,
                                       const std::vector<double>& masses);

}  // namespace Tavix::Host::Testing
