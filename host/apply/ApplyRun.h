// `tavix-calib apply`: the m/z of every peak of a file under a calibration, written as CSV
// "raw,mz" while the peaks are read, in bounded memory.
//
//   InputFile peaks("peaks.csv");
//   ApplySummary summary = WriteCalibratedPeaks(peaks, "peaks.csv", chain, out);
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/components/ChainBuilding.h"
#include "host/fit/TimeLaw.h"
#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// The options of `tavix-calib apply`.
struct ApplyRequest {
  std::string peaksPath;
  std::string outPath;
  TimeLawModel model = TimeLawModel::kTOF2;
  std::vector<double> constants;             // ConstantCount(model) values
  std::optional<std::string> constantsFile;  // --constants @FILE
  std::optional<HPCCoefficients> hpc;
  std::optional<Bounds> rawBounds;
  std::optional<std::string> moduleDirectory;
  bool flightTimesInMzArray = false;  // mzML: the m/z array holds the flight times
};

struct ApplySummary {
  std::size_t peaks = 0;
  std::size_t refused = 0;           // rows written with an empty m/z
  std::size_t firstRefusedLine = 0;  // of the peaks file; 0 when none was refused
  std::string firstRefusedReason;    // the chain's message for it
};

/// Peaks converted per call of the chain's RawToMassVector: large enough that the calls cost
/// nothing next to the conversions, small enough that memory stays a few MB.
inline constexpr std::size_t kApplyChunkPeaks = 64 * 1024;

/// Writes the header "raw,mz" and one line "raw,mz" per peak of `peaks`, in file order, to `out`:
/// the raw value and its m/z through the chain's RawToMassVector, both in shortest round-trip
/// form. A chunk the chain refuses is converted value by value with RawToMass; a value refused
/// alone is written with an empty m/z ("raw,") and counted. Faults of the peaks file throw
/// DataError as ReadPeaks does (after the lines before it were written: the caller discards the
/// output then).
ApplySummary WriteCalibratedPeaks(ByteSource& peaks, const std::string& sourceName,
                                  const TransformatorPtr& chain, std::ostream& out);

}  // namespace Tavix::Host
