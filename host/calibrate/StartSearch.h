// Round 1 of matching: which peaks are the calibrants' under a starting law that may be
// hundreds of ppm off, with an error that changes across the mass range.
//
//   StartConsensus start = SearchStart(peaks, masses, calibration, 1000.0);
//   calibration.Use(start.constants);  // the starting law, corrected
//   // start.matches[i]: calibrant i's peak when it agrees with the correction
#pragma once

#include <cstddef>
#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/calibrate/PeakMatching.h"

namespace Tavix::Host {

/// A candidate agrees with a correction when its flight time lies within this many ppm of m/z
/// of the corrected law's: far wider than 1 ppm noise and the few ppm a low-order correction
/// leaves of a real drift, narrow enough that an unrelated peak rarely lies that close.
inline constexpr double kStartAgreementPpm = 10.0;
/// 13C − 12C, Da: a singly charged ion's first isotope peak lies this far above it.
inline constexpr double kIsotopeSpacingDa = 1.00336;
/// A peak is another's isotope peak when it lies within this many ppm of m/z of the place
/// kIsotopeSpacingDa above it (1 ppm noise on each, and the charge-1 spacing's spread over
/// elements).
inline constexpr double kIsotopeMatchPpm = 5.0;
/// Hypotheses tried per kind (two and three calibrants): all of them when there are at most
/// this many, else this many drawn with a fixed seed.
inline constexpr std::size_t kStartHypotheses = 4000;
/// Hypotheses tried per kind when kChanceFactor times the calibrants expected to agree by chance
/// exceed the calibrants: no consensus can pass the gate then (LeastAgreeing), and these few give
/// a forced run its matches.
inline constexpr std::size_t kHopelessHypotheses = 100;
/// The best hypotheses refined by least squares on the calibrants that agree with them.
inline constexpr std::size_t kRefinedHypotheses = 8;

struct StartConsensus {
  /// The starting constants with the correction added (the correction's terms are the law's
  /// c1, c2 and, for tof2, c4); the starting constants when nothing agrees.
  std::vector<double> constants;
  /// Per calibrant, the peak that agrees with the correction (not an isotope peak of another
  /// peak), or none.
  std::vector<CalibrantMatch> matches;
  std::size_t agreeing = 0;  // calibrants with a match
  /// How many calibrants would agree with a correction by chance: each calibrant's share of its
  /// window the agreement band covers, times its candidates, summed (at most 1 each).
  double expectedByChance = 0.0;
  /// kChanceFactor times expectedByChance exceeds the calibrants: no consensus can pass the gate.
  bool hopeless = false;
};

/// The consensus: every candidate is a peak within ±startWindowPpm of a calibrant under the
/// starting law. A correction of the starting law, t(m) + δ1 + δ2·√m (+ δ4·m^1.5 for tof2), is
/// solved exactly through the candidates of two (and, for tof2, three) distinct calibrants, for
/// every such choice or kStartHypotheses drawn with a fixed seed; each is scored by the
/// calibrants with a candidate within kStartAgreementPpm of it (more, then the smaller sum of
/// squares, then the earlier hypothesis). The kRefinedHypotheses best are refined by weighted
/// least squares on their agreeing calibrants until the count stops rising, and the best refined
/// one wins. A candidate kIsotopeSpacingDa above another peak is that one's isotope peak and never
/// agrees. Deterministic. `calibration` is at the starting constants and is left there.
StartConsensus SearchStart(const SortedPeaks& peaks, const std::vector<double>& referenceMasses,
                           CalibrationUnderFit& calibration, double startWindowPpm);

/// The consensus must hold at least k + 2 calibrants (k constants), this share of the table's
/// distinct calibrants, and kChanceFactor times the count that would agree by chance.
inline constexpr double kLeastAgreeingShare = 1.0 / 3.0;
inline constexpr double kChanceFactor = 3.0;
std::size_t LeastAgreeing(TimeLawModel model, std::size_t calibrants, double expectedByChance);

/// Whether `peaks` hold a peak kIsotopeSpacingDa (within kIsotopeMatchPpm) below the peak at
/// `raw`, seen near `mass` under the law of `constants`: then the peak at `raw` is that one's
/// 13C isotope peak.
bool HasPeakOneIsotopeBelow(const SortedPeaks& peaks, TimeLawModel model,
                            const std::vector<double>& constants, double mass, double raw);

/// The flight-time ranges round 1 looks in: each calibrant's window, and the place of the peak
/// whose isotope peak a candidate may be.
std::vector<RawRange> StartSearchRanges(const std::vector<double>& referenceMasses,
                                        CalibrationUnderFit& calibration, double halfWidthPpm);

}  // namespace Tavix::Host
