// `tavix-calib apply` on mzML: every spectrum's m/z under a calibration, written into a copy of
// the run that keeps everything else, one spectrum in memory at a time.
//
//   InputFile run("run.mzML");
//   MzmlApplySettings settings{TimeLawModel::kMz, false, processing};
//   MzmlApplySummary summary = WriteCalibratedMzml(run, run.Name(), chain, settings, out.Stream());
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "host/components/ChainBuilding.h"
#include "host/fit/TimeLaw.h"
#include "host/io/ByteSource.h"
#include "host/io/mzml/MzmlWriter.h"

namespace Tavix::Host {

struct MzmlApplySettings {
  TimeLawModel model = TimeLawModel::kMz;
  /// Flight times stand in the m/z array (the convention of some TOF calibration tools), not
  /// in a "flight time" non-standard data array.
  bool flightTimesInMzArray = false;
  /// What the output records about the processing.
  MzmlProcessing processing;
};

struct MzmlApplySummary {
  std::size_t spectra = 0;          // spectra written with new m/z
  std::size_t values = 0;           // m/z values computed
  std::size_t precursorValues = 0;  // precursor m/z values corrected (model mz)
  std::size_t refused = 0;          // values the chain refused, written as NaN
  std::string firstRefused;         // where the first was and the chain's reason
};

/// Reads the mzML document of `input` and writes it to `out` (MzmlWriter) with new m/z:
/// - model mz: every m/z array's values, and every precursor's selected-ion m/z and isolation
///   window target, through the chain (spectra already in m/z, corrected by an HPC polynomial);
/// - tof1/tof2: each spectrum's flight times (its "flight time" array, or its m/z array with
///   `flightTimesInMzArray`) through the chain into its m/z array, which is added first when the
///   spectrum has none; the flight times are kept (with `flightTimesInMzArray`, as an added
///   flight-time array). Precursors are left as they are.
/// Chromatograms are copied as they are. A value the chain refuses is written as NaN, never as
/// a made-up mass, and counted. Throws DataError for a damaged file, and for a spectrum without
/// flight times or with flight times in another unit than ns (tof models); the caller discards
/// the output then.
MzmlApplySummary WriteCalibratedMzml(ByteSource& input, const std::string& name,
                                     const TransformatorPtr& chain,
                                     const MzmlApplySettings& settings, std::ostream& out);

}  // namespace Tavix::Host
