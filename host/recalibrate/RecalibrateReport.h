// What `tavix-calib recalibrate` prints and writes besides the run: the summary as text or JSON,
// and the per-spectrum QC table.
//
//   RecalibrateSummary summary{...};
//   out << FormatRecalibrateText(summary);
//   out << FormatRecalibrateQc(summary);   // spectrum,id,rtSeconds,locksFound,...
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/recalibrate/Recalibration.h"

namespace Tavix::Host {

struct RecalibrateSummary {
  std::string runName;
  std::string lockTableName;
  std::string outPath;
  double matchPpm = 0.0;
  std::vector<LockMass> locks;
  std::vector<std::string> spectrumIds;  // MS1, in file order
  std::vector<double> times;             // MS1 retention times, s
  std::size_t msnSpectra = 0;            // corrected with their parent scan's model
  std::size_t precursors = 0;            // precursor m/z values corrected
  std::size_t refusedValues = 0;         // m/z the chain refused (kept as they were)
  bool forced = false;                   // written although gates failed
  Recalibration recalibration;
};

std::string FormatRecalibrateText(const RecalibrateSummary& summary);
std::string FormatRecalibrateJson(const RecalibrateSummary& summary);
/// One line per MS1 spectrum: spectrum,id,rtSeconds,locksFound,locksUsed,model,a0,a1,a2,
/// medianBeforePpm,medianAfterPpm (an id is quoted where it holds a comma or a quote).
std::string FormatRecalibrateQc(const RecalibrateSummary& summary);

}  // namespace Tavix::Host
