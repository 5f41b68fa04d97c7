// Flight-time ranges: merging, and the bucket table of RangeMembership.
#include "host/calibrate/RawRanges.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace Tavix::Host {
namespace {}  // namespace

std::vector<RawRange> MergeRanges(std::vector<RawRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const RawRange& a, const RawRange& b) { return a.low < b.low; });
  std::vector<RawRange> merged;
  for (const RawRange& range : ranges) {
    if (!merged.empty() && range.low <= merged.back().high) {
      merged.back().high = std::max(merged.back().high, range.high);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

bool RangesCover(const std::vector<RawRange>& merged, const RawRange& range) {
  const auto after =
      std::upper_bound(merged.begin(), merged.end(), range.low,
                       [](double value, const RawRange& held) { return value < held.low; });
  return after != merged.begin() && range.high <= std::prev(after)->high;
}

RangeMembership::RangeMembership(const std::vector<RawRange>& ranges) : m_ranges(ranges) {
  if (ranges.empty()) return;
  m_low = ranges.front().low;
  m_high = ranges.back().high;
  const double span = ranges.back().high - m_low;
  m_scale = span > 0.0 ? static_cast<double>(kRangeBuckets) / span : 0.0;
  m_kinds.assign(kRangeBuckets, Kind::kOutside);
  const double width = span / static_cast<double>(kRangeBuckets);
  for (std::size_t b = 0; b < kRangeBuckets; ++b) {
    const double start = m_low + width * static_cast<double>(b);
    const double end = start + width;
    const bool inAtStart = Search(start);
    const auto next =
        std::upper_bound(ranges.begin(), ranges.end(), start,
                         [](double value, const RawRange& range) { return value < range.low; });
    // The bucket is uniform when no range edge falls inside it.
    const bool edgeInside =
        (next != ranges.end() && next->low <= end) ||
        (next != ranges.begin() && std::prev(next)->high >= start && std::prev(next)->high <= end);
    if (edgeInside) {
      m_kinds[b] = Kind::kMixed;
    } else {
      m_kinds[b] = inAtStart ? Kind::kInside : Kind::kOutside;
    }
  }
}

bool RangeMembership::Search(double raw) const {
  const auto after =
      std::upper_bound(m_ranges.begin(), m_ranges.end(), raw,
                       [](double value, const RawRange& range) { return value < range.low; });
  return after != m_ranges.begin() && raw <= std::prev(after)->high;
}

}  // namespace Tavix::Host
