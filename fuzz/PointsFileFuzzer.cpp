// Fuzz target for the host's points-file parser: every input is the text of a points file. It
// either gives points that are all valid (finite flight times, finite positive masses, lines in
// order) and read back unchanged when written out again, or one DataError whose message is a
// single line naming the file (and a line of it); nothing else may come out.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/HostErrors.h"
#include "host/PointsFile.h"

namespace Tavix::Host {
namespace {

const std::string kSourceName = "fuzz.csv";
// Digits that write a double so that it reads back as the same double.
constexpr int kRoundTripDigits = 17;

[[noreturn]] void Fail(const std::string& what, std::string_view text) {
  std::fprintf(stderr, "points file (%zu bytes): %s\n", text.size(), what.c_str());
  std::abort();
}

std::size_t LineCount(std::string_view text) {
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

void CheckPoints(const std::vector<CalibrationPoint>& points, std::string_view text) {
  const std::size_t lines = LineCount(text);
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
  const std::vector<CalibrationPoint> again = ParsePoints(written, kSourceName);
  if (again.size() != points.size()) Fail("written points read back as another count", text);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (std::memcmp(&again[i].raw, &points[i].raw, sizeof(double)) != 0 ||
        std::memcmp(&again[i].referenceMass, &points[i].referenceMass, sizeof(double)) != 0) {
      Fail("point " + std::to_string(i) + " read back changed", text);
    }
  }
}

void CheckMessage(const std::string& message, std::string_view text) {
  if (message.find('\n') != std::string::npos) Fail("a message of several lines", text);
  if (message.rfind(kSourceName + ":", 0) != 0) Fail("a message without the file name", text);
  // "<file>:<line>: ..." names a line of the input; "<file>: ..." the file as a whole.
  const std::string rest = message.substr(kSourceName.size() + 1);
  if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
    const unsigned long line = std::strtoul(rest.c_str(), nullptr, 10);
    if (line < 1 || line > LineCount(text)) Fail("a message naming a line not in the file", text);
  }
}

}  // namespace
}  // namespace Tavix::Host

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<Tavix::Host::CalibrationPoint> points;
  try {
    points = Tavix::Host::ParsePoints(text, Tavix::Host::kSourceName);
  } catch (const Tavix::Host::DataError& error) {
    Tavix::Host::CheckMessage(error.what(), text);
    return 0;
  }
  Tavix::Host::CheckPoints(points, text);
  return 0;
}
