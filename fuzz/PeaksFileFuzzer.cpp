// Fuzz target for the host's peaks-file reader: every input is the text of a peaks file, read
// whole and in small reads with the same outcome. It either gives peaks that are all valid
// (finite flight times; intensities all NaN or all finite and not negative; lines in order), or
// one DataError whose message is a single line naming the file (and a line of it).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/TableFuzzing.h"
#include "host/calibrate/PeaksFile.h"

namespace Tavix::Host {
namespace {

using Fuzzing::Fail;
using Fuzzing::SameBits;
using Peaks = std::vector<Peak>;

bool SamePeaks(const Peaks& a, const Peaks& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameBits(a[i].raw, b[i].raw) || !SameBits(a[i].intensity, b[i].intensity) ||
        a[i].line != b[i].line) {
      return false;
    }
  }
  return true;
}

void CheckPeaks(const Peaks& peaks, std::string_view text) {
  const std::size_t lines = Fuzzing::LineCount(text);
  std::size_t previousLine = 0;
  for (const Peak& peak : peaks) {
    if (!std::isfinite(peak.raw)) Fail("a flight time that is not finite", text);
    if (std::isnan(peak.intensity) != std::isnan(peaks.front().intensity)) {
      Fail("intensities on some peaks only", text);
    }
    if (!std::isnan(peak.intensity) && !(std::isfinite(peak.intensity) && peak.intensity >= 0.0)) {
      Fail("an intensity that is not finite and >= 0", text);
    }
    if (peak.line <= previousLine || peak.line > lines) Fail("line numbers out of order", text);
    previousLine = peak.line;
  }
}

}  // namespace
}  // namespace Tavix::Host

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Tavix::Host;
  return Fuzzing::FuzzTable<Peaks>(
      data, size,
      [](ByteSource& source, const std::string& name) { return ReadPeaks(source, name); },
      SamePeaks, CheckPeaks);
}
