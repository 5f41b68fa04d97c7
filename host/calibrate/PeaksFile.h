// The peaks file: the observed peaks of a calibration acquisition, CSV with the header "raw" or
// "raw,intensity", one peak per line, in any order.
//
//   raw,intensity
//   16402.6155,1200   # betaine
//
//   std::vector<Peak> peaks = ReadPeaksFile("peaks.csv");  // throws DataError
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// One observed peak.
struct Peak {
  double raw;        // flight time in ns, finite
  double intensity;  // finite and >= 0; NaN when the file has no intensity column
  std::size_t line;  // line of the file it came from, counting from 1
};

/// Reads the peaks from `source` with the rules and messages of the points file (ReadPoints):
/// the header "raw" or "raw,intensity", then exactly the header's fields on each line with
/// content. `sourceName` names the file in messages. A header with no peaks gives an empty
/// result.
std::vector<Peak> ReadPeaks(ByteSource& source, const std::string& sourceName);

/// ReadPeaks in bounded memory: the peaks in file order, handed to `consume` in chunks of
/// `chunkSize` (the last may be smaller) as they are read, with the same rules and messages. A
/// fault in the file throws after the chunks before it were consumed.
void ReadPeaksInChunks(ByteSource& source, const std::string& sourceName, std::size_t chunkSize,
                       const std::function<void(const std::vector<Peak>&)>& consume);

/// ReadPeaks of the file at `path`, or of standard input for "-".
std::vector<Peak> ReadPeaksFile(const std::string& path);

}  // namespace Tavix::Host
