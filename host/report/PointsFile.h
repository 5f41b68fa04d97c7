// The calibration-points file: CSV with the header "raw,reference", one point per line, read into
// the columns of a report's table.
//
//   # flight time [ns], reference m/z [Da]
//   raw,reference
//   16399.2,118.08625505   # betaine
//
//   PointTable points = ReadPoints("mix.csv");  // a file, or "-" for standard input
//   PointTable same = ReadPoints(source, "mix.csv");  // any ByteSource (TextByteSource: a string)
#pragma once

#include <cstddef>
#include <string>

#include "host/fit/CalibrationPoint.h"
#include "host/io/ByteSource.h"
#include "host/report/PointTable.h"

namespace Tavix::Host {

/// How ReadPoints divides its work: on the calling thread line by line, or in blocks of whole
/// lines parsed on several threads, with the same points and the same first failure either way.
struct PointsReadingPlan {
  /// Bytes of the source per block; a block also takes the unfinished line of the one before.
  std::size_t blockSize = 1;
  /// Parsing threads; with 0 the calling thread reads every line itself, as one LineReader,
  /// or parses the blocks itself (callerParsesBlocks).
  unsigned workers = 0;
  /// Without workers: the calling thread reads blocks and parses them in turn (fewer steps per
  /// line than the LineReader, and room for all points once the first block tells the size).
  bool callerParsesBlocks = false;
  /// A text whose rest after the header is no longer than this is read line by line, on the
  /// calling thread alone (at most LineReader's buffer counts).
  std::size_t sequentialUpTo = 0;
};

/// The plan ReadPoints reads by unless told: blocks of 256 KiB on up to 4 threads (as many as the
/// process may run on; on one processor the calling thread parses them), from 128 KiB of points
/// on.
PointsReadingPlan DefaultPointsReadingPlan();

/// Reads the points of a points file from `source` into the columns of a report's table (raws,
/// reference masses and lines; masses and errors left empty). Memory grows with the points, not
/// with the text. `sourceName` names the file in messages.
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
///
/// With workers in `plan`, the calling thread reads the header, then the source in blocks cut
/// after their last line end, and hands each block to a worker that parses its lines; it takes
/// the blocks' points in order and stops at the first block that failed, whose first failure is
/// the text's first. At most two blocks per worker are in memory, whatever the size of the text.
PointTable ReadPoints(ByteSource& source, const std::string& sourceName,
                      const PointsReadingPlan& plan = DefaultPointsReadingPlan());

/// ReadPoints of the file at `path`, or of standard input for "-". A file that cannot be read
/// throws DataError naming it and the system's reason.
PointTable ReadPoints(const std::string& path);

}  // namespace Tavix::Host
