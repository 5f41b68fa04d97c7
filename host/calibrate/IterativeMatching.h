// Calibrating from peaks: find the calibrants' peaks under the starting law (StartSearch), fit
// robustly, narrow the window to the fit's spread and match again, until the matched set no
// longer changes.
//
//   MatchedCalibration result = MatchAndFit(flightTimes, masses, calibration, MatchingSettings{});
//   // result.matches[i]: calibrant i's peak; result.fit: the robust fit of the matched ones
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/calibrate/OutlierRejection.h"
#include "host/calibrate/PeakMatching.h"
#include "host/calibrate/StartCorrectionChoice.h"
#include "host/calibrate/StartSearch.h"

namespace Tavix::Host {

/// The starting window, ±ppm of m/z: starting constants several hundred ppm off in flight time
/// put the peaks about twice as many ppm off in m/z (m grows as t²), which this covers.
inline constexpr double kDefaultMatchWindowPpm = 1000.0;
/// After a fit, the window's half-width is this many of the fit's standard deviations ...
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
  OffsetVote vote;                             // the common offset under the starting law
  StartConsensus start;                        // round 1's consensus
  std::vector<MatchWindow> windows;            // the window of each round
  bool converged = false;                      // the last round matched the round before
  /// Used calibrants whose peak lies kIsotopeSpacingDa above another peak under the fitted law.
  std::size_t isotopeLikeUsed = 0;
  /// The last round's fit is the correction of the starting law (FitFreeOrCorrected), and why.
  bool corrected = false;
  std::string fitChoice;
  /// FitFreeOrCorrected's pinnedDisagreeing, as indices into matchedCalibrants.
  std::vector<std::size_t> pinnedDisagreeing;
};

/// Round 1 takes the calibrants that agree with SearchStart's correction of the starting law;
/// fewer than a fit needs (k + 1) is a QualityGateError. Every round then fits the matched
/// calibrants (FitFreeOrCorrected against the starting constants) and, unless the matched set
/// (calibrant and peak) is the one of the round before, matches again under the fitted constants
/// within ±(kWindowSpreads SDs of the fit, between kMinimumWindowPpm and startWindowPpm). A
/// calibrant once excluded keeps its peak in every later round that finds it none (unless a nearer
/// calibrant takes that peak), so that it stays excluded with its reason, or is used again when the
/// fit takes it back. At most kMaxMatchingRounds rounds; one only when the start is hopeless
/// (StartConsensus), which is then reported as not settled. The peaks are sorted once, at first
/// only those StartSearchRanges holds (± startWindowPpm + kMinimumWindowPpm); a round that looks
/// further sorts the rest then, so the result never depends on it. `calibration` starts at the
/// starting constants and is left at the fitted ones. Throws QualityGateError, in the user's words,
/// when too few calibrants match for a fit or the matched ones give no law.
MatchedCalibration MatchAndFit(const std::vector<double>& peakRaws,
                               const std::vector<double>& referenceMasses,
                               CalibrationUnderFit& calibration, const MatchingSettings& settings);

/// MatchAndFit over peaks already sorted, whatever ranges they hold. `firstVote`, when given, is
/// the vote already made (FirstVote's parameters, the starting constants).
MatchedCalibration MatchAndFit(const SortedPeaks& peaks, const std::vector<double>& referenceMasses,
                               CalibrationUnderFit& calibration, const MatchingSettings& settings,
                               const std::optional<OffsetVote>& firstVote);

/// The half-width, ppm, of the ranges MatchAndFit sorts the peaks within at first.
double FirstSortHalfWidthPpm(const MatchingSettings& settings);

/// The common-offset vote under the starting law: VoteOffset's search and bin half-widths, ppm.
struct FirstVoteWidths {
  double searchHalfWidthPpm;
  double binHalfWidthPpm;
};
FirstVoteWidths FirstVote(const MatchingSettings& settings);

}  // namespace Tavix::Host
