// Fuzz target for the host's calibrant-table reader: every input is the text of a calibrant
// table, read whole and in small reads with the same outcome. It either gives calibrants that are
// all valid (names all empty or all non-empty, trimmed, without comma, '#' or control
// characters; finite positive m/z; lines in order), or one DataError whose message is a single
// line naming the file (and a line of it).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/TableFuzzing.h"
#include "host/calibrate/CalibrantTable.h"

namespace Tavix::Host {
namespace {

using Fuzzing::Fail;
using Calibrants = std::vector<Calibrant>;

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

bool SameCalibrants(const Calibrants& a, const Calibrants& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || !Fuzzing::SameBits(a[i].referenceMass, b[i].referenceMass) || a[i].line != b[i].line) {
      return false;
    }
  }
  return true;
}

bool IsAllowedInName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= kFirstPrintable && byte != kDelete && c != ',' && c != '#';
}

void CheckCalibrants(const Calibrants& mix, std::string_view text) {
  const std::size_t lines = Fuzzing::LineCount(text);
  std::size_t previousLine = 0;
  for (const Calibrant& calibrant : mix) {
    const std::string& name = calibrant.name;
    if (name.empty() != mix.front().name.empty()) Fail("names on some calibrants only", text);
    if (!std::all_of(name.begin(), name.end(), IsAllowedInName)) {
      Fail("a name with a separator, a comment or a control character", text);
    }
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) {
      Fail("a name that is not trimmed", text);
    }
    if (!std::isfinite(calibrant.referenceMass) || !(calibrant.referenceMass > 0.0)) {
      Fail("an m/z that is not finite and positive", text);
    }
    if (calibrant.line <= previousLine || calibrant.line > lines) {
      Fail("line numbers out of order", text);
    }
    previousLine = calibrant.line;
  }
}

}  // namespace
}  // namespace Tavix::Host

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Tavix::Host;
  return Fuzzing::FuzzTable<Calibrants>(
      data, size,
      [](ByteSource& source, const std::string& name) { return ReadCalibrants(source, name); },
      SameCalibrants, CheckCalibrants);
}
