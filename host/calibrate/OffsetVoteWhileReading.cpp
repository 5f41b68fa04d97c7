// The first round's offset vote, chunk by chunk while the peaks are read.
#include "host/calibrate/OffsetVoteWhileReading.h"

#include <algorithm>
#include <cmath>

#include "host/support/BucketSort.h"

namespace Tavix::Host {
namespace {

/// Finish deals the candidates into this many buckets per candidate over the search window:
/// offsets of unrelated peaks spread about evenly over it.
constexpr std::size_t kOffsetBucketsPerCandidate = 1;

}  // namespace

OffsetVoteWhileReading::OffsetVoteWhileReading(const std::vector<double>& referenceMasses,
                                               CalibrationUnderFit& calibration,
                                               double searchHalfWidthPpm, double binHalfWidthPpm)
    : m_masses(referenceMasses),
      m_calibration(calibration),
      m_searchHalfWidthPpm(searchHalfWidthPpm),
      m_binHalfWidthPpm(binHalfWidthPpm),
      m_bounds(WindowRawRanges(referenceMasses, calibration, MatchWindow{0.0, searchHalfWidthPpm})),
      m_windows(m_bounds) {}

void OffsetVoteWhileReading::Consume(const SortedPeaks::Entry* first,
                                     const SortedPeaks::Entry* last) {
  if (m_failed) return;
  m_nearSeen += static_cast<std::size_t>(last - first);
  // The run's pairs, in peak order, then calibrant order: Finish sorts them.
  const std::size_t runStart = m_candidates.size();
  m_raws.clear();
  m_references.clear();
  for (const SortedPeaks::Entry* peak = first; peak != last; ++peak) {
    m_windows.ForEachHolding(peak->raw, [&](std::size_t calibrant) {
      m_candidates.push_back(VoteCandidate{0.0, calibrant, peak->raw, peak->inputIndex});
      m_raws.push_back(peak->raw);
      m_references.push_back(m_masses[calibrant]);
    });
  }
  if (m_raws.empty()) return;
  std::vector<double> errors;
  try {
    errors = m_calibration.ErrorsPpm(m_raws, m_references);
  } catch (...) {
    // The vote over the finished peaks meets the fault again and reports it.
    m_failed = true;
    m_candidates.clear();
    return;
  }
  std::size_t kept = runStart;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (std::fabs(errors[i]) <= m_searchHalfWidthPpm) {  // the window is centred on 0
      m_candidates[kept] = m_candidates[runStart + i];
      m_candidates[kept].offsetPpm = errors[i];
      ++kept;
    }
  }
  m_candidates.resize(kept);
}

void OffsetVoteWhileReading::ReserveFor(std::size_t count) {
  if (m_nearSeen == 0) return;
  // As many candidates per near peak as so far.
  m_candidates.reserve(static_cast<std::size_t>(static_cast<double>(m_candidates.size()) *
                                                static_cast<double>(count) /
                                                static_cast<double>(m_nearSeen)));
}

void OffsetVoteWhileReading::Finish(CollectedPeaks& peaks) {
  if (m_failed || !peaks.nearRanges) return;
  for (const RawRange& bounds : m_bounds) {
    if (!RangesCover(*peaks.nearRanges, bounds)) return;
  }
  // Every kept offset lies within the search window, centred on 0.
  const EvenBuckets buckets(-m_searchHalfWidthPpm, m_searchHalfWidthPpm,
                            kOffsetBucketsPerCandidate * m_candidates.size());
  BucketSort().Sort(
      m_candidates, buckets.Count(),
      [&buckets](const VoteCandidate& c) { return buckets(c.offsetPpm); },
      [](const VoteCandidate& a, const VoteCandidate& b) { return VoteCandidate::Before(a, b); });
  peaks.firstVote = VoteOnSortedCandidates(m_candidates, m_masses.size(), m_binHalfWidthPpm);
}

}  // namespace Tavix::Host
