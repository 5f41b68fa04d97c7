// The calibration report as text for a person: constants, chain, a table of the points and
// the three deviation figures, with units.
#pragma once

#include <ostream>
#include <string>

#include "host/report/CalibrationReport.h"

namespace Tavix::Host {

/// Writes the whole report to `out`, lines ending in '\n', as it goes: the table of a large
/// report is never held in memory (its rows are formatted in chunks, on several threads when it
/// is long). Constants are printed in their shortest round-trip form, so that they can be given
/// back to --constants unchanged. A figure that is not finite is shown by its marker
/// (NonFiniteText), and the text then ends with a line saying what the markers mean.
void WriteReportText(const CalibrationReport& report, std::ostream& out);

/// The text WriteReportText writes, as one string.
std::string FormatReportText(const CalibrationReport& report);

}  // namespace Tavix::Host
