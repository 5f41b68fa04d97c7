// Matching calibrants to observed peaks.
#include "host/calibrate/PeakMatching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "host/calibrate/RobustSpread.h"

namespace Tavix::Host {
namespace {

constexpr double kPpm = 1e-6;
/// The lower edge of a window stays above zero m/z, whatever its width.
constexpr double kLowestRelativeMass = 1e-3;
/// The search table of the sorted peaks has one bucket per this many peaks.
constexpr std::size_t kPeaksPerSearchBucket = 1;

/// A peak inside a calibrant's window. The peak is held by value, not by its place in the
/// sorted peaks: a later calibrant's window may reach beyond the peaks sorted so far, and the sort
/// of every peak it triggers moves the places that earlier calibrants found.
struct Candidate {
  std::size_t calibrant = 0;
  SortedPeaks::Entry peak{0.0, 0};
  double offsetPpm = 0.0;
};

/// Every (calibrant, peak) pair inside the window, in calibrant order then peak order; the
/// offsets are the module's ppm errors of the peaks against the calibrant's reference m/z.
std::vector<Candidate> FindCandidates(const SortedPeaks& peaks,
                                      const std::vector<double>& referenceMasses,
                                      CalibrationUnderFit& calibration, const MatchWindow& window) {
  std::vector<Candidate> candidates;
  std::vector<double> raws;
  std::vector<double> references;
  const std::vector<RawRange> bounds = WindowRawRanges(referenceMasses, calibration, window);
  for (std::size_t calibrant = 0; calibrant < referenceMasses.size(); ++calibrant) {
    const auto [first, last] = peaks.Within(bounds[calibrant].low, bounds[calibrant].high);
    for (std::size_t position = first; position < last; ++position) {
      const SortedPeaks::Entry peak{peaks.Raw(position), peaks.InputIndex(position)};
      candidates.push_back(Candidate{calibrant, peak, 0.0});
      raws.push_back(peak.raw);
      references.push_back(referenceMasses[calibrant]);
    }
  }
  if (candidates.empty()) return candidates;
  const std::vector<double> errors = calibration.ErrorsPpm(raws, references);
  // The flight-time range holds the window exactly only where the law is linear; the ppm test
  // decides.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (std::fabs(errors[i] - window.centrePpm) <= window.halfWidthPpm) {
      candidates[kept] = candidates[i];
      candidates[kept].offsetPpm = errors[i];
      ++kept;
    }
  }
  candidates.resize(kept);
  return candidates;
}

}  // namespace

SortedPeaks::SortedPeaks(const std::vector<double>& raws) : m_inputs(&raws) {
  SortInputs(nullptr);
  m_inputs = nullptr;  // every peak is held: the input is never read again
}

// The pointer to the input is kept here, because Within may have to go back for peaks outside the
// ranges; the vector must outlive this object and stay unchanged.
SortedPeaks::SortedPeaks(const std::vector<double>& raws, std::vector<RawRange> ranges)
    : m_inputs(&raws) {
  const std::vector<RawRange> merged = MergeRanges(std::move(ranges));
  SortInputs(&merged);
}

// Nothing is sorted or checked here: the entries must already be in the order of Before and
// include every input peak inside the ranges, and the ranges must already be merged.
SortedPeaks::SortedPeaks(const std::vector<double>& raws, std::vector<RawRange> mergedRanges,
                         std::vector<Entry> sorted)
    : m_inputs(&raws), m_peaks(std::move(sorted)) {
  HoldRanges(&mergedRanges);
}

void SortedPeaks::SortInputs(const std::vector<RawRange>* ranges) const {
  const std::vector<double>& raws = *m_inputs;
  m_peaks.clear();
  if (ranges == nullptr) {
    m_peaks.reserve(raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) m_peaks.push_back(Entry{raws[i], i});
  } else {
    const RangeMembership membership(*ranges);
    for (std::size_t i = 0; i < raws.size(); ++i) {
      if (membership.Contains(raws[i])) m_peaks.push_back(Entry{raws[i], i});
    }
  }
  // A lambda, not &Before: the comparison is inlined, which halves the sort of a million peaks.
  std::sort(m_peaks.begin(), m_peaks.end(),
            [](const Entry& a, const Entry& b) { return Before(a, b); });
  HoldRanges(ranges);
}

void SortedPeaks::HoldRanges(const std::vector<RawRange>* ranges) const {
  m_ranges = ranges != nullptr ? *ranges : std::vector<RawRange>();
  // Ranges that hold nothing still answer queries inside them (with no peaks); an empty interval
  // keeps Covers from taking the empty list for "every peak is held".
  if (ranges != nullptr && m_ranges.empty()) m_ranges.push_back(RawRange{1.0, 0.0});
  // The search table, over the held peaks' span. Peaks in ascending order have bucket numbers in
  // ascending order, so one pass finds where each bucket begins.
  m_bucketStarts.clear();
  if (m_peaks.empty() || m_peaks.size() >= std::numeric_limits<std::uint32_t>::max()) return;
  m_buckets = EvenBuckets(m_peaks.front().raw, m_peaks.back().raw,
                          std::max<std::size_t>(m_peaks.size() / kPeaksPerSearchBucket, 1));
  m_bucketStarts.resize(m_buckets.Count() + 1);
  std::size_t bucket = 0;
  for (std::size_t position = 0; position < m_peaks.size(); ++position) {
    const std::size_t of = m_buckets(m_peaks[position].raw);
    while (bucket <= of) m_bucketStarts[bucket++] = static_cast<std::uint32_t>(position);
  }
  while (bucket < m_bucketStarts.size()) {
    m_bucketStarts[bucket++] = static_cast<std::uint32_t>(m_peaks.size());
  }
}

std::size_t SortedPeaks::Bound(double value, bool after) const {
  auto first = m_peaks.begin();
  auto last = m_peaks.end();
  // A NaN compares with nothing: the whole range is searched, as without the table.
  if (!m_bucketStarts.empty() && !std::isnan(value)) {
    // The buckets are monotone: a peak of an earlier bucket than value's lies below it, one of a
    // later bucket above it, so the bound lies within value's bucket (or at its end).
    const std::size_t bucket = m_buckets(value);
    first = m_peaks.begin() + m_bucketStarts[bucket];
    last = m_peaks.begin() + m_bucketStarts[bucket + 1];
  }
  const auto found =
      after ? std::upper_bound(first, last, value,
                               [](double wanted, const Entry& peak) { return wanted < peak.raw; })
            : std::lower_bound(first, last, value,
                               [](const Entry& peak, double wanted) { return peak.raw < wanted; });
  return static_cast<std::size_t>(found - m_peaks.begin());
}

// An empty range list stands for every peak being held, so any query is then covered.
bool SortedPeaks::Covers(double low, double high) const {
  return m_ranges.empty() || RangesCover(m_ranges, RawRange{low, high});
}

std::pair<std::size_t, std::size_t> SortedPeaks::Within(double low, double high) const {
  if (!Covers(low, high)) SortInputs(nullptr);
  const std::size_t first = Bound(low, false);
  // An upper bound below the lower one (high < low) gives an empty range at `first`.
  return {first, std::max(first, Bound(high, true))};
}

bool SortedPeaks::AnyWithin(double low, double high) const {
  if (!Covers(low, high)) SortInputs(nullptr);
  const std::size_t first = Bound(low, false);
  // Within's upper bound from `first` moves past it exactly when high < first->raw is false.
  return first != m_peaks.size() && !(high < m_peaks[first].raw);
}

std::vector<RawRange> WindowRawRanges(const std::vector<double>& referenceMasses,
                                      CalibrationUnderFit& calibration, const MatchWindow& window) {
  std::vector<RawRange> bounds;
  bounds.reserve(referenceMasses.size());
  // For centre 0 and half-width 1000 ppm the factors are 0.999 and 1.001, so mass 1000 is searched
  // from 999 to 1001. A half-width of 2,000,000 ppm would give -1, which the floor raises to
  // 0.001.
  const double lowFactor =
      std::max(kLowestRelativeMass, 1.0 + (window.centrePpm - window.halfWidthPpm) * kPpm);
  const double highFactor = 1.0 + (window.centrePpm + window.halfWidthPpm) * kPpm;
  for (const double mass : referenceMasses) {
    const double a = calibration.MassToRaw(mass * lowFactor);
    const double b = calibration.MassToRaw(mass * highFactor);
    // Ordering the two ends here means no direction of the law is assumed. The ranges stay
    // unmerged, one per calibrant in input order, because callers index them by calibrant.
    bounds.push_back(RawRange{std::min(a, b), std::max(a, b)});
  }
  return bounds;
}

std::vector<RawRange> RangesNear(const std::vector<double>& referenceMasses,
                                 CalibrationUnderFit& calibration, double halfWidthPpm) {
  // Merging drops the link to single calibrants, which is enough for deciding which peaks to hold.
  return MergeRanges(WindowRawRanges(referenceMasses, calibration, MatchWindow{0.0, halfWidthPpm}));
}

SortedPeaks SortPeaksNear(const std::vector<double>& raws,
                          const std::vector<double>& referenceMasses,
                          CalibrationUnderFit& calibration, double halfWidthPpm) {
  return SortedPeaks(raws, RangesNear(referenceMasses, calibration, halfWidthPpm));
}

std::vector<CalibrantMatch> MatchCalibrants(const SortedPeaks& peaks,
                                            const std::vector<double>& referenceMasses,
                                            CalibrationUnderFit& calibration,
                                            const MatchWindow& window) {
  std::vector<Candidate> candidates = FindCandidates(peaks, referenceMasses, calibration, window);
  std::vector<CalibrantMatch> matches(referenceMasses.size());
  for (const Candidate& candidate : candidates) ++matches[candidate.calibrant].peaksInWindow;

  const auto distance = [&window](const Candidate& c) {
    return std::fabs(c.offsetPpm - window.centrePpm);
  };
  std::sort(candidates.begin(), candidates.end(),
            [&distance](const Candidate& a, const Candidate& b) {
              if (distance(a) != distance(b)) return distance(a) < distance(b);
              if (a.calibrant != b.calibrant) return a.calibrant < b.calibrant;
              return SortedPeaks::Before(a.peak, b.peak);
            });
  // Peaks taken so far, by input index; only peaks that are candidates are ever asked.
  std::vector<std::size_t> taken;
  for (const Candidate& candidate : candidates) {
    CalibrantMatch& match = matches[candidate.calibrant];
    if (match.Matched()) continue;
    const std::size_t peak = candidate.peak.inputIndex;
    const auto place = std::lower_bound(taken.begin(), taken.end(), peak);
    if (place != taken.end() && *place == peak) continue;
    taken.insert(place, peak);
    match.peak = peak;
    match.raw = candidate.peak.raw;
    match.offsetPpm = candidate.offsetPpm;
  }
  return matches;
}

OffsetVote VoteOffset(const SortedPeaks& peaks, const std::vector<double>& referenceMasses,
                      CalibrationUnderFit& calibration, double searchHalfWidthPpm,
                      double binHalfWidthPpm) {
  std::vector<Candidate> candidates =
      FindCandidates(peaks, referenceMasses, calibration, MatchWindow{0.0, searchHalfWidthPpm});
  std::vector<VoteCandidate> sorted;
  sorted.reserve(candidates.size());
  for (const Candidate& candidate : candidates) {
    sorted.push_back(VoteCandidate{candidate.offsetPpm, candidate.calibrant, candidate.peak.raw,
                                   candidate.peak.inputIndex});
  }
  std::sort(sorted.begin(), sorted.end(), VoteCandidate::Before);
  return VoteOnSortedCandidates(sorted, referenceMasses.size(), binHalfWidthPpm);
}

// Finds the bin that holds the most different calibrants and returns the median offset in it. The
// candidates must be sorted by offset. With half-width 10, offsets 100 (A), 110 (B), 115 (C) and
// 300 (A) give a best bin from 100 to 115 with three calibrants and a shift of 110.
OffsetVote VoteOnSortedCandidates(const std::vector<VoteCandidate>& candidates,
                                  std::size_t calibrantCount, double binHalfWidthPpm) {
  OffsetVote vote;
  if (candidates.empty()) return vote;
  // Slide a bin [offset of `first`, that + its width] over the sorted offsets, keeping the count
  // of candidates per calibrant and of calibrants with at least one.
  const double binWidth = 2.0 * binHalfWidthPpm;
  std::vector<std::size_t> perCalibrant(calibrantCount, 0);
  std::size_t distinct = 0;
  std::size_t end = 0;
  std::size_t bestFirst = 0;
  std::size_t bestEnd = 0;
  double bestSpread = 0.0;
  for (std::size_t first = 0; first < candidates.size(); ++first) {
    // The end only moves forward, as the offsets ascend, so each candidate enters the bin once and
    // leaves it once. Several peaks of one calibrant raise the distinct count only once.
    while (end < candidates.size() &&
           candidates[end].offsetPpm <= candidates[first].offsetPpm + binWidth) {
      if (perCalibrant[candidates[end].calibrant]++ == 0) ++distinct;
      ++end;
    }
    const double spread = candidates[end - 1].offsetPpm - candidates[first].offsetPpm;
    // At equal counts the tighter bin wins, and at equal spread the one with the lower offsets,
    // because it was met first.
    if (distinct > vote.calibrants || (distinct == vote.calibrants && spread < bestSpread)) {
      vote.calibrants = distinct;
      bestFirst = first;
      bestEnd = end;
      bestSpread = spread;
    }
    // The first candidate leaves before the bin's start moves on, and its calibrant stops counting
    // only when no other peak of it remains inside.
    if (--perCalibrant[candidates[first].calibrant] == 0) --distinct;
  }
  std::vector<double> offsets;
  // Every candidate in the bin enters the median, including several of one calibrant.
  for (std::size_t i = bestFirst; i < bestEnd; ++i) offsets.push_back(candidates[i].offsetPpm);
  vote.shiftPpm = ComputeRobustSpread(std::move(offsets)).median;
  return vote;
}

}  // namespace Tavix::Host
