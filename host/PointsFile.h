// The calibration-points file: CSV with the header "raw,reference", one point per line.
//
//   # flight time [ns], reference m/z [Da]
//   raw,reference
//   16399.2,118.08625505   # betaine
//
//   std::vector<CalibrationPoint> points = ReadPointsFile("mix.csv");  // throws DataError
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Tavix::Host {

/// One calibration point: a flight time and the m/z it is known to have.
struct CalibrationPoint {
  double raw = 0.0;            // flight time in ns, finite
  double referenceMass = 0.0;  // m/z in Da, finite and positive
  std::size_t line = 0;        // line of the file it came from, counting from 1
};

/// Reads the points from the text of a points file. `sourceName` names the file in messages.
///
/// Format: '#' starts a comment that runs to the end of the line; blank lines (after comments
/// are removed) are skipped; fields are separated by ',' and may carry spaces or tabs around
/// them; lines may end in "\r\n"; a UTF-8 byte-order mark before the header is ignored. The first
/// line with content is the header "raw,reference"; each further one holds exactly two numbers.
///
/// Throws DataError, with one line "<sourceName>:<line>: <what is wrong>", on the first problem:
/// no header, a wrong header, a missing or extra field, a field that is no finite number, or a
/// reference mass that is not positive. A file with a header and no points gives no error here
/// (an empty result): how many points are enough depends on what is done with them.
std::vector<CalibrationPoint> ParsePoints(std::string_view text, const std::string& sourceName);

/// Reads the file at `path` and parses it with ParsePoints. A file that cannot be read throws
/// DataError naming it and the system's reason.
std::vector<CalibrationPoint> ReadPointsFile(const std::string& path);

}  // namespace Tavix::Host
