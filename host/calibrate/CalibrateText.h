// The calibrate report as text for a person: constants before and after, the calibrant table,
// the figures before and after, and the leave-one-out error.
#pragma once

#include <string>

#include "host/calibrate/CalibrateRun.h"

namespace Tavix::Host {

/// The whole report, lines ending in '\n'. Constants are printed in their shortest round-trip
/// form, so that they can be given to --constants unchanged.
std::string FormatCalibrateText(const CalibrateResult& result);

/// The fitted constants in the form --constants reads: "c1,c2,...\n", shortest round-trip form.
std::string FormatConstantsLine(const std::vector<double>& constants);

}  // namespace Tavix::Host
