// The calibrate report as one JSON object (the README lists its fields).
#pragma once

#include <string>
#include <vector>

#include "host/calibrate/CalibrateRun.h"

namespace Tavix::Host {

/// The object, indented by two spaces, ending in '\n', written by JsonWriter as the report's JSON
/// is: numbers in shortest round-trip form, figures that are not finite as "Infinity",
/// "-Infinity" or "NaN"; values that do not exist (the peak of an unmatched calibrant, a
/// leave-one-out error of too few calibrants) are null.
std::string FormatCalibrateJson(const CalibrateResult& result,
                                const std::vector<std::string>& warnings);

}  // namespace Tavix::Host
