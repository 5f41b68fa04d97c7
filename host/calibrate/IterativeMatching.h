// Calibrating from peaks: match the calibrants, fit robustly, narrow the window to the fit's
// robust spread and match again, until the matched set no longer changes.
//
//   MatchedCalibration result = MatchAndFit(flightTimes, masses, calibration, MatchingSettings{});
//   // result.matches[i]: calibrant i's peak; result.fit: the robust fit of the matched ones
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/calibrate/OutlierRejection.h"
#include "host/calibrate/PeakMatching.h"

namespace Tavix::Host {

/// The starting window, ±ppm of m/z: starting constants several hundred ppm off in flight time
/// put the peaks about twice as many ppm off in m/z (m grows as t²), which this covers.
inline constexpr double kDefaultMatchWindowPpm = 1000.0;
/// After a fit, the window's half-width is this many of the fit's robust standard deviations
/// (MAD × 1.4826, at least kSpreadFloorPpm) ...
inline constexpr double kWindowSpreads = 10.0;
/// ... but never below this: outliers of a few tens of ppm stay matched, so that the robust rule
/// judges them and the report names them as outliers, while a neighbouring isotope (1.00336 Da,
/// over 300 ppm below m/z 3000) or an unrelated peak further off is no longer a candidate.
inline constexpr double kMinimumWindowPpm = 50.0;
/// Matching rounds at most; a set that still changes after this many is reported as such.
inline constexpr std::size_t kMaxMatchingRounds = 10;

struct MatchingSettings {
  double startWindowPpm = kDefaultMatchWindowPpm;
  OutlierRule outlierRule;
};

struct MatchedCalibration {
  std::vector<CalibrantMatch> matches;  // per calibrant, of the last round
  /// The robust fit of the matched calibrants: its vectors run over `matchedCalibrants`.
  RobustFit fit;
  std::vector<std::size_t> matchedCalibrants;  // calibrant index of each fitted point
  OffsetVote vote;                             // the first round's common offset
  std::vector<MatchWindow> windows;            // the window of each round
  bool converged = false;                      // the last round matched the round before
};

/// The peaks are sorted once, at first only those within ±(startWindowPpm + kMinimumWindowPpm)
/// of a calibrant under the starting constants: the fit moves the peaks by about the common
/// offset (within the starting window), and later windows are mostly kMinimumWindowPpm wide; a
/// round that looks further sorts the rest then, so the result never depends on it. Round 1 votes
/// for the common offset (VoteOffset over ±startWindowPpm) and matches within the vote's bin around
/// it; when fewer calibrants than a fit needs agree, it matches within ±startWindowPpm around zero
/// instead. Every round then fits the matched calibrants (FitRejectingOutliers) and, unless the
/// matched set (calibrant and peak) is the one of the round before, matches again under the fitted
/// constants within ±(kWindowSpreads robust SDs of the used calibrants, between kMinimumWindowPpm
/// and startWindowPpm). At most kMaxMatchingRounds rounds. `calibration` starts at the starting
/// constants and is left at the fitted ones. Throws DataError when fewer calibrants match than a
/// fit needs.
MatchedCalibration MatchAndFit(const std::vector<double>& peakRaws,
                               const std::vector<double>& referenceMasses,
                               CalibrationUnderFit& calibration, const MatchingSettings& settings);

/// MatchAndFit over peaks already sorted, whatever ranges they hold (the result never depends on
/// them): for those above, SortPeaksNear over ±(startWindowPpm + kMinimumWindowPpm). `firstVote`,
/// when given, is round 1's vote already made (FirstVote's parameters, the starting constants).
MatchedCalibration MatchAndFit(const SortedPeaks& peaks, const std::vector<double>& referenceMasses,
                               CalibrationUnderFit& calibration, const MatchingSettings& settings,
                               const std::optional<OffsetVote>& firstVote);

/// The half-width, ppm, of the ranges MatchAndFit sorts the peaks within at first.
double FirstSortHalfWidthPpm(const MatchingSettings& settings);

/// Round 1's vote: VoteOffset's search and bin half-widths, ppm.
struct FirstVoteWidths {
  double searchHalfWidthPpm;
  double binHalfWidthPpm;
};
FirstVoteWidths FirstVote(const MatchingSettings& settings);

}  // namespace Tavix::Host
