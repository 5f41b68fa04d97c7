// The peaks of a calibrate run, gathered as they are read: every flight time and line, and the
// peaks near the calibrants already sorted, so that sorting them overlaps the reading.
//
//   PeakCollector collector(RangesNear(masses, calibration, halfWidthPpm));
//   ReadPeaksAhead(file, name, kCalibrateChunkPeaks,
//                  [&](const std::vector<Peak>& chunk) { collector.Add(chunk); });
//   CollectedPeaks peaks = std::move(collector).Finish();
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/PeaksFile.h"
#include "host/calibrate/PeakMatching.h"
#include "host/calibrate/RawRanges.h"

namespace Tavix::Host {

/// Peaks handed over at a time while a calibrate run reads its peaks file.
inline constexpr std::size_t kCalibrateChunkPeaks = 64 * 1024;

/// A peaks file's peaks for matching.
struct CollectedPeaks {
  std::vector<double> raws;         // flight times, in file order
  std::vector<std::size_t> lines;   // the file line of each
  /// When set, `near` holds exactly the peaks inside these merged ranges, in SortedPeaks::Before
  /// order; when not, nothing is sorted yet.
  std::optional<std::vector<RawRange>> nearRanges;
  std::vector<SortedPeaks::Entry> near;
};

/// Gathers peaks chunk by chunk. With ranges, each chunk's peaks inside them are sorted when the
/// chunk comes and merged with the runs before (equal-sized runs first, so every peak is moved
/// O(log chunks) times); the result is the same sequence a sort of all of them gives. One thread
/// uses an object.
class PeakCollector {
 public:
  /// Keeps every peak and sorts those inside `mergedRanges` (disjoint and ascending), or none
  /// without them.
  explicit PeakCollector(std::optional<std::vector<RawRange>> mergedRanges);
  PeakCollector(const PeakCollector&) = delete;
  PeakCollector& operator=(const PeakCollector&) = delete;

  void Add(const std::vector<Peak>& chunk);
  CollectedPeaks Finish() &&;

 private:
  void MergeLastRuns();

  CollectedPeaks m_peaks;
  std::optional<RangeMembership> m_membership;  // refers to *m_peaks.nearRanges
  std::vector<std::size_t> m_runStarts;         // of the sorted runs in m_peaks.near not merged
};

/// Reads the peaks file at `path` (or standard input for "-") with ReadPeaksAhead, gathering the
/// peaks as PeakCollector does, with `nearRanges` when given: the same peaks, rules and messages
/// as ReadPeaksFile, with sorting on this thread while the next chunk is read. Running out of
/// memory is the DataError "<file>: out of memory while reading the peaks".
CollectedPeaks ReadCalibratePeaks(const std::string& path,
                                  std::optional<std::vector<RawRange>> nearRanges);

}  // namespace Tavix::Host
