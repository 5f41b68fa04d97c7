// The calibration report as one JSON object.
//
//   {"model": "tof2", "constants": [...], "fitted": true,
//    "points": [{"raw": ..., "referenceMass": ..., "mass": ..., "errorPpm": ...}, ...],
//    "stdDev": ..., "stdDevPpm": ..., "stdDevPpmUnbiased": ..., "degreesOfFreedomUsed": 5,
//    "chain": ["<outermost type name>", ..., "<calibration function type name>"]}
#pragma once

#include <ostream>
#include <string>

#include "host/report/CalibrationReport.h"

namespace Tavix::Host {

/// Writes the object above to `out` as it goes, fields in that order, each value on its own line
/// indented by two spaces per level, ending in '\n'. Numbers are written in their shortest
/// round-trip form (reading them back gives the same doubles); a NaN or an infinity is written as
/// the string "NaN", "Infinity" or "-Infinity" (see JsonWriter::Number).
void WriteReportJson(const CalibrationReport& report, std::ostream& out);

/// The text WriteReportJson writes, as one string.
std::string FormatReportJson(const CalibrationReport& report);

}  // namespace Tavix::Host
