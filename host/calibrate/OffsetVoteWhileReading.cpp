// The first round's offset vote, chunk by chunk while the peaks are read.
#include "host/calibrate/OffsetVoteWhileReading.h"

#include <algorithm>
#include <cmath>

namespace Tavix::Host {

OffsetVoteWhileReading::OffsetVoteWhileReading(const std::vector<double>& referenceMasses,
                                               CalibrationUnderFit& calibration,
                                               double searchHalfWidthPpm, double binHalfWidthPpm)
    : m_masses(referenceMasses),
      m_calibration(calibration),
      m_searchHalfWidthPpm(searchHalfWidthPpm),
      m_binHalfWidthPpm(binHalfWidthPpm),
      m_bounds(
          WindowRawRanges(referenceMasses, calibration, MatchWindow{0.0, searchHalfWidthPpm})) {}

void OffsetVoteWhileReading::Consume(const SortedPeaks::Entry* first,
                                     const SortedPeaks::Entry* last) {
  if (m_failed) return;
  // The run's pairs in calibrant order, then peak order, as VoteOffset finds them.
  const std::size_t runStart = m_candidates.size();
  std::vector<double> raws;
  std::vector<double> references;
  for (std::size_t calibrant = 0; calibrant < m_masses.size(); ++calibrant) {
    const RawRange& bounds = m_bounds[calibrant];
    const SortedPeaks::Entry* low = std::lower_bound(
        first, last, bounds.low,
        [](const SortedPeaks::Entry& peak, double value) { return peak.raw < value; });
    for (const SortedPeaks::Entry* peak = low; peak != last && peak->raw <= bounds.high; ++peak) {
      m_candidates.push_back(VoteCandidate{0.0, calibrant, peak->raw, peak->inputIndex});
      raws.push_back(peak->raw);
      references.push_back(m_masses[calibrant]);
    }
  }
  if (raws.empty()) return;
  std::vector<double> errors;
  try {
    errors = m_calibration.ErrorsPpm(raws, references);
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
  // The run was made in calibrant order, then in peak order: sorted by offset alone, keeping that
  // order among equal offsets, it is in VoteCandidate::Before order.
  m_sorter.Sort(m_candidates, runStart, [](const VoteCandidate& c) { return c.offsetPpm; });
  m_runs.AddRun(m_candidates, runStart);
}

void OffsetVoteWhileReading::Finish(CollectedPeaks& peaks) {
  if (m_failed || !peaks.nearRanges) return;
  for (const RawRange& bounds : m_bounds) {
    if (!RangesCover(*peaks.nearRanges, bounds)) return;
  }
  m_runs.MergeAll(m_candidates);
  peaks.firstVote = VoteOnSortedCandidates(m_candidates, m_masses.size(), m_binHalfWidthPpm);
}

}  // namespace Tavix::Host
