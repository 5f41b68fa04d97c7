// How the points file is read: on the calling thread line by line, or in blocks of whole lines
// parsed on several threads, with the same points and the same first failure either way.
//
//   PointsReadingPlan plan = DefaultPointsReadingPlan();
//   plan.workers = 0;  // line by line
//   std::vector<CalibrationPoint> points = ReadPointsWithPlan(source, "mix.csv", plan);
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/io/ByteSource.h"
#include "host/report/PointTable.h"
#include "host/report/PointsFile.h"

namespace Tavix::Host {

/// How ReadPointsWithPlan divides its work.
struct PointsReadingPlan {
  /// Bytes of the source per block; a block also takes the unfinished line of the one before.
  std::size_t blockSize = 1;
  /// Parsing threads; with 0 the calling thread reads every line itself, as one LineReader.
  unsigned workers = 0;
  /// A text whose rest after the header is no longer than this is read line by line, on the
  /// calling thread alone (at most LineReader's buffer counts).
  std::size_t sequentialUpTo = 0;
};

/// The plan of ReadPoints: blocks of 256 KiB on up to 4 threads (as many as the machine runs at
/// once, none on a machine of one), from 128 KiB of points on.
PointsReadingPlan DefaultPointsReadingPlan();

/// ReadPoints (PointsFile.h) by `plan`. With workers, the calling thread reads the header, then
/// the source in blocks cut after their last line end, and hands each block to a worker that
/// parses its lines; it takes the blocks' points in order and stops at the first block that
/// failed, whose first failure is the text's first. At most two blocks per worker are in
/// memory, whatever the size of the text.
std::vector<CalibrationPoint> ReadPointsWithPlan(ByteSource& source, const std::string& sourceName,
                                                 const PointsReadingPlan& plan);

/// ReadPointTable (PointsFile.h) by `plan`, as ReadPointsWithPlan.
PointTable ReadPointTableWithPlan(ByteSource& source, const std::string& sourceName,
                                  const PointsReadingPlan& plan);

}  // namespace Tavix::Host
