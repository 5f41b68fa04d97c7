// The calibration report as text for a person: constants, chain, a table of the points and
// the three deviation figures, with units.
#pragma once

#include <ostream>
#include <string>

#include "host/CalibrationReport.h"

namespace Tavix::Host {

/// Writes the whole report to `out`, lines ending in '\n', as it goes: the table of a large
/// report is never held in memory. Constants are printed in their shortest round-trip form, so
/// that they can be given back to --constants unchanged.
void WriteReportText(const CalibrationReport& report, std::ostream& out);

/// The text WriteReportText writes, as one string.
std::string FormatReportText(const CalibrationReport& report);

}  // namespace Tavix::Host
