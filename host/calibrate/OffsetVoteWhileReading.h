// The first round's offset vote made chunk by chunk while the peaks are read, so that finding
// the candidates and their ppm errors overlaps the reading.
//
//   OffsetVoteWhileReading vote(masses, calibration, 1000.0, 20.0);
//   CollectedPeaks peaks = ReadCalibratePeaks(path, ranges, &vote);  // peaks.firstVote
#pragma once

#include <cstddef>
#include <vector>

#include "host/calibrate/CalibratePeaks.h"
#include "host/calibrate/FittedChain.h"
#include "host/calibrate/PeakMatching.h"
#include "host/calibrate/RawRanges.h"

namespace Tavix::Host {

/// VoteOffset(peaks, referenceMasses, calibration, searchHalfWidthPpm, binHalfWidthPpm) over the
/// finished peaks, made run by run: each run's candidates (its peaks inside a calibrant's search
/// window, found by RangeLookup) get the module's ppm errors when the run comes, and Finish sorts
/// them all in VoteCandidate::Before order and votes. The errors are the module's, pair by pair,
/// and the order is strict and total, so the vote is the one VoteOffset gives. Finish sets no
/// vote (the caller votes then, and meets any fault itself) when the module's errors failed on
/// some run or the peaks held leave out part of a calibrant's search window.
class OffsetVoteWhileReading final : public NearPeaksConsumer {
 public:
  /// `calibration` at the constants of the vote; it and `referenceMasses` must outlive the
  /// object, and stay unchanged until Finish. Throws what MassToRaw throws.
  OffsetVoteWhileReading(const std::vector<double>& referenceMasses,
                         CalibrationUnderFit& calibration, double searchHalfWidthPpm,
                         double binHalfWidthPpm);

  void Consume(const SortedPeaks::Entry* first, const SortedPeaks::Entry* last) override;
  void ReserveFor(std::size_t count) override;
  void Finish(CollectedPeaks& peaks) override;

 private:
  const std::vector<double>& m_masses;
  CalibrationUnderFit& m_calibration;
  double m_searchHalfWidthPpm;
  double m_binHalfWidthPpm;
  std::vector<RawRange> m_bounds;  // per calibrant: its search window in flight time
  RangeLookup m_windows;           // of m_bounds
  std::vector<VoteCandidate> m_candidates;
  std::size_t m_nearSeen = 0;  // near peaks consumed
  // The current run's pairs, for the module's errors.
  std::vector<double> m_raws;
  std::vector<double> m_references;
  bool m_failed = false;
};

}  // namespace Tavix::Host
