// The peaks of a calibrate run, gathered as they are read: every flight time and line, and the
// peaks near the calibrants, sorted once at the end by dealing them into buckets.
//
//   PeakCollector collector(RangesNear(masses, calibration, halfWidthPpm), nullptr);
//   ReadPeaksAhead(file, name, kCalibrateChunkPeaks,
//                  [&](const std::vector<Peak>& chunk) { collector.Add(chunk); });
//   CollectedPeaks peaks = std::move(collector).Finish();
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/calibrate/MzmlPeaks.h"
#include "host/calibrate/PeakMatching.h"
#include "host/calibrate/PeaksFile.h"
#include "host/calibrate/RawRanges.h"
#include "host/report/PointTable.h"
#include "host/support/BucketSort.h"

namespace Tavix::Host {

/// Peaks handed over at a time while a calibrate run reads its peaks file.
inline constexpr std::size_t kCalibrateChunkPeaks = 64 * 1024;

/// A peaks file's peaks for matching.
struct CollectedPeaks {
  std::vector<double> raws;  // flight times, in file order
  PointLines lines;          // the file line of each, as runs of consecutive lines
  /// Bounds of `raws` that PeakCollector finds on the way (so that a check of every flight time
  /// against a range can be spared); -inf and +inf, which bound anything, when not known.
  double lowestRaw = -std::numeric_limits<double>::infinity();
  double highestRaw = std::numeric_limits<double>::infinity();
  /// When set, `near` holds exactly the peaks inside these merged ranges, in SortedPeaks::Before
  /// order; when not, nothing is sorted yet.
  std::optional<std::vector<RawRange>> nearRanges;
  std::vector<SortedPeaks::Entry> near;
  /// The first round's offset vote, when it was made while the peaks were read.
  std::optional<OffsetVote> firstVote;
};

/// Work done on each chunk's near peaks as they come: `first` to `last` are that chunk's, in
/// input order (not sorted).
class NearPeaksConsumer {
 public:
  virtual ~NearPeaksConsumer() = default;
  virtual void Consume(const SortedPeaks::Entry* first, const SortedPeaks::Entry* last) = 0;
  /// A hint: about `count` near peaks will have come in all, so memory for what they give can be
  /// taken at once. It may throw std::bad_alloc.
  virtual void ReserveFor(std::size_t count) = 0;
  /// What it worked out, into the finished peaks' firstVote. It may run on another thread than
  /// Consume, while the near peaks are sorted: it may read peaks.nearRanges and write
  /// peaks.firstVote, and touch nothing else of `peaks`.
  virtual void Finish(CollectedPeaks& peaks) = 0;
};

/// Gathers peaks chunk by chunk. With ranges, each chunk's peaks inside them are kept and handed
/// to `runConsumer` (when not null), and Finish sorts them all (BucketSort over the ranges'
/// span): the result is the sequence any sort of them in SortedPeaks::Before order gives. One
/// thread uses an object.
class PeakCollector {
 public:
  /// Keeps every peak and sorts those inside `mergedRanges` (disjoint and ascending), or none
  /// without them. `runConsumer` must outlive the object.
  PeakCollector(std::optional<std::vector<RawRange>> mergedRanges, NearPeaksConsumer* runConsumer);
  PeakCollector(const PeakCollector&) = delete;
  PeakCollector& operator=(const PeakCollector&) = delete;

  void Add(const std::vector<Peak>& chunk);
  /// The peaks added so far.
  std::size_t Count() const { return m_peaks.raws.size(); }
  /// Room for `count` peaks, and for as many near peaks as the peaks so far make likely among
  /// them (the consumer told too), if there is memory for it (a hint: without, the columns grow
  /// as they would).
  void ReserveFor(std::size_t count);
  CollectedPeaks Finish() &&;

 private:
  CollectedPeaks m_peaks;
  std::optional<RangeMembership> m_membership;  // refers to *m_peaks.nearRanges
  NearPeaksConsumer* m_runConsumer;
  std::vector<SortedPeaks::Entry> m_scratch;  // a chunk's peaks, the near ones first
};

/// Reads the peaks file at `path` (or standard input for "-") with ReadPeaksAhead, gathering the
/// peaks as PeakCollector does: the same peaks, rules and messages as ReadPeaksFile, with the
/// work on the near peaks on this thread while the next chunk is read. A file that is mzML (told
/// by its content) gives the peaks `mzml` selects (ReadMzmlPeaks), gathered in the same chunks.
/// Running out of memory is the DataError "<file>: out of memory while reading the peaks".
CollectedPeaks ReadCalibratePeaks(const std::string& path,
                                  std::optional<std::vector<RawRange>> nearRanges,
                                  NearPeaksConsumer* runConsumer,
                                  std::size_t chunkPeaks = kCalibrateChunkPeaks,
                                  const MzmlPeakSelection& mzml = MzmlPeakSelection());

}  // namespace Tavix::Host
