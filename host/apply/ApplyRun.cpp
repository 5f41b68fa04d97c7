// `tavix-calib apply`: the m/z of every peak of a file under a calibration.
#include "host/apply/ApplyRun.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "Tavix/QMF/IException.h"
#include "host/calibrate/PeakReadAhead.h"
#include "host/calibrate/PeaksFile.h"
#include "host/support/Failures.h"
#include "host/text/BufferedOutput.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

using ExceptionPtr = QMF::CQMFPtr<QMF::IException>;

/// Decimals of the m/z: 10 nDa, 1e-5 ppm at m/z 1000, far below what any calibration resolves.
constexpr int kMassDecimals = 8;
/// Room for one line: two shortest doubles (with the room their writer uses), a comma, a
/// newline.
constexpr std::size_t kLineCapacity = 2 * kShortestTextCapacity + 2;

char* PutNumber(char* out, double value) { return WriteShortest(out, value); }

/// 10^kMassDecimals.
constexpr double kMassScale = 1e8;
constexpr std::uint64_t kMassScaleInteger = 100000000;
/// Masses from this on take the shortest form: their scaled value would pass 2^53, where the
/// integer arithmetic below stops being exact.
constexpr double kLargestFixedMass = 0x1p53 / kMassScale;
static_assert(kMassDecimals == 8 && kMassScaleInteger == 100000000,
              "the decimals are written as one word of 8 digits");

/// A value in [0, 2^53] rounded half away from zero, as std::llround is specified to round: its
/// integer part, plus one from a fraction of one half on. The fraction x - trunc(x) of a double
/// is itself a double, so the test is exact; the libm call is saved, and with it the C libraries
/// whose llround adds a half first and takes 0.49999999999999994 up to 1.
std::uint64_t RoundHalfAway(double value) {
  const auto whole = static_cast<std::uint64_t>(value);
  constexpr double kHalf = 0.5;
  return whole + (value - static_cast<double>(whole) >= kHalf ? 1U : 0U);
}

/// The m/z with kMassDecimals decimals: the mass times 10^8, rounded to an integer, written
/// with the point put in (the 8 decimals at once). The product is rounded once before the
/// integer rounding, so a mass within a few 1e-17 Da of a rounding midpoint may show the other
/// neighbour in the last digit; the exact fixed form (to_chars) costs three times as much, for
/// digits that lie far below any calibration's accuracy.
char* PutMass(char* out, double mass) {
  if (!(mass >= 0.0 && mass < kLargestFixedMass)) return PutNumber(out, mass);
  const std::uint64_t scaled = RoundHalfAway(mass * kMassScale);
  const std::uint64_t whole = scaled / kMassScaleInteger;
  out = std::to_chars(out, out + kShortestTextCapacity, whole).ptr;
  *out++ = '.';
  return PutEightDigits(out, static_cast<std::uint32_t>(scaled - whole * kMassScaleInteger));
}

}  // namespace

ApplySummary WriteCalibratedPeaks(ByteSource& peaks, const std::string& sourceName,
                                  const TransformatorPtr& chain, std::ostream& out) {
  ApplySummary summary;
  BufferedOutput output(out);
  output.Append("raw,mz\n");
  std::vector<double> raws;
  std::vector<double> masses;
  std::vector<char> refused;  // 1 for a peak the chain refused
  raws.reserve(kApplyChunkPeaks);
  ReadPeaksAhead(peaks, sourceName, kApplyChunkPeaks, [&](const std::vector<Peak>& chunk) {
    raws.clear();
    for (const Peak& peak : chunk) raws.push_back(peak.raw);
    refused.assign(chunk.size(), 0);
    try {
      chain->RawToMassVector(raws, masses);
    } catch (const ExceptionPtr&) {
      // One value spoils the whole vector: convert this chunk one by one to find which.
      masses.assign(chunk.size(), 0.0);
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        try {
          masses[i] = chain->RawToMass(raws[i]);
        } catch (const ExceptionPtr& exception) {
          refused[i] = 1;
          if (summary.refused++ == 0) {
            summary.firstRefusedLine = chunk[i].line;
            summary.firstRefusedReason = exception->GetMessage();
          }
        }
      }
    }
    if (masses.size() != chunk.size()) {
      throw DataError(sourceName + ": RawToMassVector returned " + std::to_string(masses.size()) +
                      " masses for " + std::to_string(chunk.size()) + " peaks");
    }
    // The rows are formatted here, while the reading thread parses the next chunk: spread over
    // formatting threads as well, each chunk's rows cost a third more CPU time on 8 processors
    // than here, and the run took longer (the reading is the bound either way).
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      char* line = output.Reserve(kLineCapacity);
      char* end = PutNumber(line, raws[i]);
      *end++ = ',';
      if (refused[i] == 0) end = PutMass(end, masses[i]);
      *end++ = '\n';
      output.Commit(end);
    }
    summary.peaks += chunk.size();
  });
  output.Flush();
  return summary;
}

}  // namespace Tavix::Host
