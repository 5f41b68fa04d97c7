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

#include "host/io/ByteSource.h"
#include "host/report/PointTable.h"

namespace Tavix::Host {

/// One calibration point: a flight time and the m/z it is known to have.
struct CalibrationPoint {
  double raw = 0.0;            // flight time in ns, finite
  double referenceMass = 0.0;  // m/z in Da, finite and positive
  std::size_t line = 0;        // line of the file it came from, counting from 1
};

/// Reads the points of a points file from `source`, line by line (memory grows with the points,
/// not with the text). `sourceName` names the file in messages.
///
/// Format (the rules of every input table, CsvTable.h): '#' starts a comment that runs to the end
/// of the line; blank lines (after comments are removed) are skipped; fields are separated by ','
/// and may carry spaces or tabs around them; lines end in "\n", "\r\n" or "\r"; a UTF-8
/// byte-order mark before the header is ignored; no line is longer than kMaxLineLength. The first
/// line with content is the header "raw,reference"; each further one holds exactly two numbers.
///
/// Throws DataError, with one line "<sourceName>:<line>: <what is wrong>", on the first problem:
/// no header, a wrong header, a missing or extra field, a field that is no finite number, a
/// reference mass that is not positive, an over-long line, UTF-16 text. A file with a header and
/// no points gives no error here (an empty result): how many points are enough depends on what is
/// done with them.
std::vector<CalibrationPoint> ReadPoints(ByteSource& source, const std::string& sourceName);

/// ReadPoints of a text in memory.
std::vector<CalibrationPoint> ParsePoints(std::string_view text, const std::string& sourceName);

/// ReadPoints of the file at `path`, or of standard input for "-". A file that cannot be read
/// throws DataError naming it and the system's reason.
std::vector<CalibrationPoint> ReadPointsFile(const std::string& path);

/// ReadPoints into the columns of a report's table (masses and errors left empty), without a
/// record per point.
PointTable ReadPointTable(ByteSource& source, const std::string& sourceName);

/// ReadPointTable of the file at `path`, or of standard input for "-", as ReadPointsFile.
PointTable ReadPointTableFile(const std::string& path);

}  // namespace Tavix::Host
