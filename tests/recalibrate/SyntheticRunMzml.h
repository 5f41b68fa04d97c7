// The synthetic run as an mzML 1.1 document: centroided spectra, 64-bit m/z and intensity arrays
// without compression, retention times in seconds, MS2 spectra with their precursor and a
// spectrumRef to their parent scan.
//
//   std::ofstream("run.mzML") << SyntheticRunMzml(MakeSyntheticRun(SyntheticRunSettings{}));
#pragma once

#include <string>

#include "SyntheticRun.h"

namespace Tavix::Host::Testing {

/// The whole document. `withRetentionTimes` false leaves out every scan start time, the run of
/// a bad-input test.
std::string SyntheticRunMzml(const SyntheticRun& run, bool withRetentionTimes = true);

/// The spectrum id of spectrum `index` in that document: "scan=<index + 1>".
std::string SyntheticSpectrumId(std::size_t index);

}  // namespace Tavix::Host::Testing
