// Shared pieces of the calibrate tests: the module's components, and points made from a law.
#pragma once

#include <vector>

#include "host/HostModules.h"
#include "host/PointsFile.h"
#include "host/TimeLaw.h"

namespace Tavix::Host::Testing {

/// The components of the built modules, loaded once per test process.
const HostComponents& TestComponents();

/// The folder of the built modules.
std::string TestModuleFolder();

/// Calibration points (raw, reference) for `raws` and `masses` taken pairwise.
std::vector<CalibrationPoint> PointsOf(const std::vector<double>& raws,
                                       const std::vector<double>& masses);

}  // namespace Tavix::Host::Testing
