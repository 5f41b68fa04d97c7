// The warnings a calibration report carries: figures that could not be formed, points far off.
//
//   for (const std::string& warning : CollectWarnings(report)) std::cerr << warning << '\n';
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/report/CalibrationReport.h"

namespace Tavix::Host {

/// Points named one by one in the warnings; the rest are counted in one line, so that a file of
/// wrong reference masses does not bury the report under a warning per point.
inline constexpr std::size_t kMaxPointWarnings = 20;

/// One line per warning, without a program prefix, in this order: no degree of freedom left
/// after the fit, the unbiased deviation unavailable, then the first kMaxPointWarnings points whose
/// |error| exceeds kLargeErrorPpm (named by file and line) and, when there are more, one line
/// "... and N more points beyond 100 ppm".
std::vector<std::string> CollectWarnings(const CalibrationReport& report);

}  // namespace Tavix::Host
