// The calibration report as text for a person: constants, chain, a table of the points and
// the three deviation figures, with units.
#pragma once

#include <string>

#include "host/CalibrationReport.h"

namespace Tavix::Host {

/// The whole report, lines ending in '\n'. Constants are printed in their shortest round-trip
/// form, so that they can be given back to --constants unchanged.
std::string FormatReportText(const CalibrationReport& report);

}  // namespace Tavix::Host
