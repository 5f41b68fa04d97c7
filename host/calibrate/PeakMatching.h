// Matching calibrants to observed peaks: each calibrant's reference m/z to the nearest peak in
// m/z under the current calibration, inside a window, one calibrant per peak.
//
//   SortedPeaks peaks(flightTimes);                        // sorted once
//   OffsetVote vote = VoteOffset(peaks, masses, calibration, 1000.0);
//   std::vector<CalibrantMatch> matches =
//       MatchCalibrants(peaks, masses, calibration, MatchWindow{vote.shiftPpm, 20.0});
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/calibrate/RawRanges.h"
#include "host/support/BucketSort.h"

namespace Tavix::Host {

/// The peaks' flight times in ascending order, each with its index in the input. It may hold
/// only the peaks inside some flight-time ranges: a query that reaches outside them then sorts
/// every peak, once, so answers never depend on the ranges, only the cost does. A table of even
/// buckets over the held flight times (where each bucket's peaks begin) narrows every search to
/// one bucket's peaks, a few on average.
class SortedPeaks {
 public:
  /// One held peak: its flight time and its index in the input.
  struct Entry {
    double raw;
    std::size_t inputIndex;
  };
  /// The order of the held peaks: by flight time, equal times by input index. It is a strict
  /// total order, so any sort or merge of the same peaks gives the same sequence.
  static bool Before(const Entry& a, const Entry& b) {
    return a.raw < b.raw || (a.raw == b.raw && a.inputIndex < b.inputIndex);
  }

  /// Sorts every peak once, O(n log n); equal values keep their input order. `raws` is not
  /// kept.
  explicit SortedPeaks(const std::vector<double>& raws);
  /// Sorts only the peaks inside `ranges` now: O(n log r + m log m) for m such peaks. `raws`
  /// must outlive the object (a query outside the ranges sorts all of them then).
  SortedPeaks(const std::vector<double>& raws, std::vector<RawRange> ranges);
  /// Holds `sorted`, the peaks of `raws` inside `mergedRanges` (MergeRanges) already in Before
  /// order, as the constructor above would have sorted them. `raws` must outlive the object.
  SortedPeaks(const std::vector<double>& raws, std::vector<RawRange> mergedRanges,
              std::vector<Entry> sorted);

  std::size_t Size() const { return m_peaks.size(); }
  double Raw(std::size_t position) const { return m_peaks[position].raw; }
  std::size_t InputIndex(std::size_t position) const { return m_peaks[position].inputIndex; }
  /// The positions [first, second) of the peaks with low <= raw <= high, by binary search.
  std::pair<std::size_t, std::size_t> Within(double low, double high) const;
  /// Whether a peak has low <= raw <= high: Within's range is not empty, with one search.
  bool AnyWithin(double low, double high) const;

 private:
  void SortInputs(const std::vector<RawRange>* ranges) const;
  void HoldRanges(const std::vector<RawRange>* ranges) const;
  bool Covers(double low, double high) const;
  /// The first held peak with raw >= value (`after` false) or raw > value (`after` true).
  std::size_t Bound(double value, bool after) const;

  const std::vector<double>* m_inputs;
  mutable std::vector<Entry> m_peaks;
  mutable std::vector<RawRange> m_ranges;  // disjoint, ascending; empty: every peak is held
  // Per bucket of m_buckets, the position of its first peak; then the end. Empty when the peaks
  // are too many to index with 32 bits.
  mutable EvenBuckets m_buckets{0.0, 0.0, 1};
  mutable std::vector<std::uint32_t> m_bucketStarts;
};

/// Where a calibrant looks for its peak: offsets (peak m/z - reference) / reference · 1e6 under
/// the current calibration within [centrePpm - halfWidthPpm, centrePpm + halfWidthPpm].
struct MatchWindow {
  double centrePpm = 0.0;
  double halfWidthPpm = 0.0;
};

/// Per calibrant, the flight-time interval matching searches for its window (the window's m/z
/// bounds through MassToRaw); the ppm test then decides, as the law need not be linear.
std::vector<RawRange> WindowRawRanges(const std::vector<double>& referenceMasses,
                                      CalibrationUnderFit& calibration, const MatchWindow& window);

/// The flight-time ranges, merged, within which a peak's m/z under the current calibration lies
/// within ±halfWidthPpm of some calibrant's reference m/z.
std::vector<RawRange> RangesNear(const std::vector<double>& referenceMasses,
                                 CalibrationUnderFit& calibration, double halfWidthPpm);

/// The peaks near the calibrants: those whose m/z under the current calibration lies within
/// ±halfWidthPpm of a calibrant's reference m/z, sorted (the rest is sorted only if a later
/// query needs it).
SortedPeaks SortPeaksNear(const std::vector<double>& raws,
                          const std::vector<double>& referenceMasses,
                          CalibrationUnderFit& calibration, double halfWidthPpm);

/// What matching found for one calibrant.
struct CalibrantMatch {
  static constexpr std::size_t kNoPeak = std::numeric_limits<std::size_t>::max();
  std::size_t peak = kNoPeak;                                   // input index of the matched peak
  double raw = std::numeric_limits<double>::quiet_NaN();        // its flight time
  double offsetPpm = std::numeric_limits<double>::quiet_NaN();  // of that peak, as in MatchWindow
  std::size_t peaksInWindow = 0;  // every peak inside the calibrant's window
  bool Matched() const { return peak != kNoPeak; }
  /// Two or more peaks in the window: the nearest free one was taken, but the match may be wrong.
  bool Ambiguous() const { return peaksInWindow > 1; }
};

/// One round of matching under the current calibration. Every (calibrant, peak) pair inside the
/// window is a candidate; candidates are taken nearest first (by |offset - centre|, ties by
/// calibrant, then by peak order), each when both its calibrant and its peak are still free. So
/// a calibrant gets its nearest peak unless a nearer calibrant claimed it, and then its nearest
/// free one. The window's bounds are turned into flight times with MassToRaw and searched in the
/// sorted peaks: O(calibrants · log peaks + candidates · log candidates).
std::vector<CalibrantMatch> MatchCalibrants(const SortedPeaks& peaks,
                                            const std::vector<double>& referenceMasses,
                                            CalibrationUnderFit& calibration,
                                            const MatchWindow& window);

/// The common offset of the calibrants' peaks under a starting calibration that may be several
/// hundred ppm off. A drift of flight length or voltages moves every peak by about the same
/// number of ppm, while peaks that belong to no calibrant fall at random offsets; so the offset
/// bin of width 2 · binHalfWidthPpm that holds candidates of the most distinct calibrants,
/// among all candidates within ±searchHalfWidthPpm, is where the calibrants' own peaks are.
struct OffsetVote {
  double shiftPpm = 0.0;       // median offset of the candidates in the winning bin
  std::size_t calibrants = 0;  // distinct calibrants with a candidate in it
};

/// Half-width of the vote's bin: wide enough to hold 1 ppm noise and the slight change of a
/// drift's ppm offset across the m/z range, narrow enough that random peaks rarely line up.
inline constexpr double kOffsetVoteHalfWidthPpm = 20.0;

/// Ties of the vote go to the bin whose candidates spread least, then to the lower offset.
OffsetVote VoteOffset(const SortedPeaks& peaks, const std::vector<double>& referenceMasses,
                      CalibrationUnderFit& calibration, double searchHalfWidthPpm,
                      double binHalfWidthPpm = kOffsetVoteHalfWidthPpm);

/// A (calibrant, peak) pair of the vote: the peak's offset from the calibrant, ppm, inside the
/// search window.
struct VoteCandidate {
  double offsetPpm;
  std::size_t calibrant;
  double raw;              // the peak's flight time
  std::size_t inputIndex;  // and its index in the input
  /// The vote's order: by offset, then calibrant, then the peak's place in SortedPeaks. Strict
  /// and total, so candidates sorted or merged in any grouping come out the same.
  static bool Before(const VoteCandidate& a, const VoteCandidate& b) {
    if (a.offsetPpm != b.offsetPpm) return a.offsetPpm < b.offsetPpm;
    if (a.calibrant != b.calibrant) return a.calibrant < b.calibrant;
    return SortedPeaks::Before(SortedPeaks::Entry{a.raw, a.inputIndex},
                               SortedPeaks::Entry{b.raw, b.inputIndex});
  }
};

/// The vote of VoteOffset over its candidates, given in VoteCandidate::Before order.
OffsetVote VoteOnSortedCandidates(const std::vector<VoteCandidate>& candidates,
                                  std::size_t calibrantCount, double binHalfWidthPpm);

}  // namespace Tavix::Host
