// The calibration report as one JSON object.
//
//   {"model": "tof2", "constants": [...], "fitted": true,
//    "points": [{"raw": ..., "referenceMass": ..., "mass": ..., "errorPpm": ...}, ...],
//    "stdDev": ..., "stdDevPpm": ..., "stdDevPpmUnbiased": ..., "degreesOfFreedomUsed": 5,
//    "chain": ["<outermost type name>", ..., "<calibration function type name>"]}
#pragma once

#include <string>

#include "host/CalibrationReport.h"

namespace Tavix::Host {

/// The object above, fields in that order, indented, ending in '\n'. Numbers are written in
/// their shortest round-trip form: reading them back gives the same doubles.
std::string FormatReportJson(const CalibrationReport& report);

}  // namespace Tavix::Host
