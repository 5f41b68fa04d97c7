// The warnings a calibration report carries: figures that could not be formed, points far off.
//
//   for (const std::string& warning : CollectWarnings(report)) std::cerr << warning << '\n';
#pragma once

#include <string>
#include <vector>

#include "host/CalibrationReport.h"

namespace Tavix::Host {

/// A point whose error exceeds this many ppm in magnitude gets a warning: a calibrated TOF
/// instrument stays within a few ppm, so such a point is most likely a wrong reference mass or a
/// wrong peak.
inline constexpr double kLargeErrorPpm = 100.0;

/// The unbiased deviation's sentinel for "cannot be formed".
inline constexpr double kUnbiasedDeviationUnavailable = -1.0;

/// One line per warning, without a program prefix, in this order: no degree of freedom left
/// after the fit, the unbiased deviation unavailable, then every point whose |error| exceeds
/// kLargeErrorPpm (named by file and line).
std::vector<std::string> CollectWarnings(const CalibrationReport& report);

}  // namespace Tavix::Host
