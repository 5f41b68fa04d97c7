// The calibrate report as one JSON object (the README lists its fields).
#pragma once

#include <string>
#include <vector>

#include "host/calibrate/CalibrateRun.h"

namespace Tavix::Host {

/// The object, indented by two spaces, ending in '\n'. Numbers in shortest round-trip form;
/// values that do not exist (the m/z of an unmatched calibrant, an unavailable figure) are null.
std::string FormatCalibrateJson(const CalibrateResult& result,
                                const std::vector<std::string>& warnings);

}  // namespace Tavix::Host
