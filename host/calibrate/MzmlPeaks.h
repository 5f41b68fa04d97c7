// The peaks of a calibration acquisition stored as mzML: the flight times (and intensities) of
// one spectrum, or of all spectra merged.
//
//   MzmlPeakSelection selection{"scan=3", false};           // "" is the first spectrum
//   std::vector<Peak> peaks = ReadMzmlPeaks(file, "cal.mzML", selection);
#pragma once

#include <string>
#include <vector>

#include "host/calibrate/PeaksFile.h"
#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// Which spectrum's peaks a calibration takes, and where its flight times stand.
struct MzmlPeakSelection {
  /// Empty: the first spectrum. Digits: the spectrum at that position (from 0). "all": every
  /// spectrum, merged. Anything else: the spectrum with that id.
  std::string spectrum;
  /// The flight times stand in the m/z array, not in a "flight time" non-standard data array.
  bool flightTimesInMzArray = false;
};

/// The value of `spectrum` that merges every spectrum.
inline constexpr const char* kAllSpectra = "all";

/// Peaks closer than this (in ppm of flight time; about twice as many ppm of m/z, which grows
/// as t^2) in different spectra are one ion's and become one peak with --spectrum all: wide
/// enough for the scatter of a centroid between scans of a TOF instrument, narrow enough that
/// neighbouring ions (an isotope peak is over 100 ppm away below m/z 10000) stay apart.
inline constexpr double kMergeFlightTimePpm = 2.5;

/// The peaks of the selected spectrum, in the spectrum's order, each `line` its position in the
/// spectrum counted from 1; with "all", the peaks of every spectrum sorted by flight time and
/// merged where they lie within kMergeFlightTimePpm of a group's first peak: the merged flight
/// time is the intensity-weighted mean (the plain mean where the intensities add up to zero or
/// there are none), the intensity their sum, `line` its position among the merged peaks. Each
/// flight time must be finite, each intensity finite and not negative. Throws DataError naming
/// the file and the spectrum for a damaged file, a missing spectrum or flight-time array, or a
/// bad value; reading stops once the selected spectrum is read. A spectrum named by position or
/// id in an indexed file is read through the file's index (indexListOffset) where the source
/// can seek, without reading the spectra before it; elsewhere, and where the index does not lead
/// to it, the file is read front to back.
std::vector<Peak> ReadMzmlPeaks(ByteSource& source, const std::string& name,
                                const MzmlPeakSelection& selection);

}  // namespace Tavix::Host
