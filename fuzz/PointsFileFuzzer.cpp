// Fuzz target for the host's points-file reader: every input is the text of a points file, read
// whole and in small reads with the same outcome. It either gives points that are all valid
// (finite flight times, finite positive masses, lines in order) and read back unchanged when
// written out again, or one DataError whose message is a single line naming the file (and a line
// of it); nothing else may come out. Read in small blocks on a few threads, it gives the same
// outcome as read line by line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/TableFuzzing.h"
#include "host/report/PointsFile.h"

namespace Tavix::Host {
namespace {

using Fuzzing::Fail;
using Fuzzing::SameBits;
using Points = PointTable;

// Digits that write a double so that it reads back as the same double.
constexpr int kRoundTripDigits = 17;

bool SamePoints(const Points& a, const Points& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameBits(a[i].raw, b[i].raw) || !SameBits(a[i].referenceMass, b[i].referenceMass) ||
        a[i].line != b[i].line) {
      return false;
    }
  }
  return true;
}

void CheckPoints(const Points& points, std::string_view text) {
  const std::size_t lines = Fuzzing::LineCount(text);
  std::size_t previousLine = 0;
  for (const PointResult point : points) {
    if (!std::isfinite(point.raw)) Fail("a flight time that is not finite", text);
    if (!std::isfinite(point.referenceMass) || !(point.referenceMass > 0.0)) {
      Fail("a reference mass that is not finite and positive", text);
    }
    if (point.line <= previousLine || point.line > lines) Fail("line numbers out of order", text);
    previousLine = point.line;
  }

  // Written out in the plainest form, the points read back bit for bit.
  std::string written = "raw,reference\n";
  char field[64];
  for (const PointResult point : points) {
    std::snprintf(field, sizeof field, "%.*g,%.*g\n", kRoundTripDigits, point.raw, kRoundTripDigits,
                  point.referenceMass);
    written += field;
  }
  TextByteSource writtenSource(written);
  const Points again = ReadPoints(writtenSource, Fuzzing::kSourceName);
  if (again.size() != points.size()) Fail("written points read back as another count", text);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!SameBits(again[i].raw, points[i].raw) ||
        !SameBits(again[i].referenceMass, points[i].referenceMass)) {
      Fail("point " + std::to_string(i) + " read back changed", text);
    }
  }
}

/// The text read in blocks of a few bytes on one to three threads: the same outcome as line by
/// line, the block size and thread count drawn from the text.
void CheckBlocks(std::string_view text) {
  constexpr std::size_t kMostBlockBytes = 13;
  constexpr std::size_t kMostWorkers = 3;
  constexpr std::size_t kMostBytesPerRead = 5;
  PointsReadingPlan blocks;
  blocks.blockSize = 1 + text.size() % kMostBlockBytes;
  blocks.workers = static_cast<unsigned>(1 + text.size() % kMostWorkers);
  blocks.sequentialUpTo = 0;
  const auto readBy = [](const PointsReadingPlan& plan) {
    return [&plan](ByteSource& source, const std::string& name) {
      return ReadPoints(source, name, plan);
    };
  };
  const PointsReadingPlan lineByLine;
  const Fuzzing::Outcome<Points> expected =
      Fuzzing::ReadInChunks<Points>(text, text.size() + 1, readBy(lineByLine));
  const Fuzzing::Outcome<Points> inBlocks =
      Fuzzing::ReadInChunks<Points>(text, 1 + text.size() % kMostBytesPerRead, readBy(blocks));
  if (inBlocks.message != expected.message) Fail("blocks gave another message", text);
  if (!SamePoints(inBlocks.rows, expected.rows)) Fail("blocks gave other points", text);
}

}  // namespace
}  // namespace Tavix::Host

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Tavix::Host;
  CheckBlocks(std::string_view(reinterpret_cast<const char*>(data), size));
  return Fuzzing::FuzzTable<Points>(
      data, size,
      [](ByteSource& source, const std::string& name) { return ReadPoints(source, name); },
      SamePoints, CheckPoints);
}
