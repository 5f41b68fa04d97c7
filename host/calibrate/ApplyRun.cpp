// `tavix-calib apply`: the m/z of every peak of a file under a calibration.
#include "host/calibrate/ApplyRun.h"

#include <charconv>
#include <cmath>

#include "Tavix/QMF/IException.h"
#include "host/BufferedOutput.h"
#include "host/HostErrors.h"
#include "host/PeaksFile.h"

namespace Tavix::Host {
namespace {

using ExceptionPtr = QMF::CQMFPtr<QMF::IException>;

/// Room for one line: two shortest doubles (at most 24 characters each), a comma, a newline.
constexpr std::size_t kLineCapacity = 64;

char* PutNumber(char* out, double value) {
  return std::to_chars(out, out + kLineCapacity / 2, value).ptr;
}

}  // namespace

ApplySummary WriteCalibratedPeaks(ByteSource& peaks, const std::string& sourceName,
                                  const TransformatorPtr& chain, std::ostream& out) {
  ApplySummary summary;
  BufferedOutput output(out);
  output.Append("raw,mz\n");
  std::vector<double> raws;
  std::vector<double> masses;
  std::vector<bool> refused;
  raws.reserve(kApplyChunkPeaks);
  ReadPeaksInChunks(peaks, sourceName, kApplyChunkPeaks, [&](const std::vector<Peak>& chunk) {
    raws.clear();
    for (const Peak& peak : chunk) raws.push_back(peak.raw);
    refused.assign(chunk.size(), false);
    try {
      chain->RawToMassVector(raws, masses);
    } catch (const ExceptionPtr&) {
      // One value spoils the whole vector: convert this chunk one by one to find which.
      masses.assign(chunk.size(), 0.0);
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        try {
          masses[i] = chain->RawToMass(raws[i]);
        } catch (const ExceptionPtr& exception) {
          refused[i] = true;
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
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      char* line = output.Reserve(kLineCapacity);
      char* end = PutNumber(line, raws[i]);
      *end++ = ',';
      if (!refused[i]) end = PutNumber(end, masses[i]);
      *end++ = '\n';
      output.Commit(end);
    }
    summary.peaks += chunk.size();
  });
  output.Flush();
  return summary;
}

}  // namespace Tavix::Host
