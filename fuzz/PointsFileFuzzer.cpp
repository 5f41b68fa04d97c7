// Fuzz target for the host's points-file reader: every input is the text of a points file, read
// whole and in small reads with the same outcome. It either gives points that are all valid
// (finite flight times, finite positive masses, lines in order) and read back unchanged when
// written out again, or one DataError whose message is a single line naming the file (and a line
// of it); nothing else may come out.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/TableFuzzing.h"
#include "host/PointsFile.h"

namespace Tavix::Host {
namespace {

using Fuzzing::Fail;
using Fuzzing::SameBits;
using Points = std::vector<CalibrationPoint>;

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
  for (const CalibrationPoint& point : points) {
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
  for (const CalibrationPoint& point : points) {
    std::snprintf(field, sizeof field, "%.*g,%.*g\n", kRoundTripDigits, point.raw, kRoundTripDigits,
                  point.referenceMass);
    written += field;
  }
  const Points again = ParsePoints(written, Fuzzing::kSourceName);
  if (again.size() != points.size()) Fail("written points read back as another count", text);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!SameBits(again[i].raw, points[i].raw) ||
        !SameBits(again[i].referenceMass, points[i].referenceMass)) {
      Fail("point " + std::to_string(i) + " read back changed", text);
    }
  }
}

}  // namespace
}  // namespace Tavix::Host

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Tavix::Host;
  return Fuzzing::FuzzTable<Points>(
      data, size,
      [](ByteSource& source, const std::string& name) { return ReadPoints(source, name); },
      SamePoints, CheckPoints);
}
