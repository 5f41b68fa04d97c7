// Flight-time ranges: merging, and the bucket table of RangeMembership.
#include "host/calibrate/RawRanges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace Tavix::Host {
namespace {

/// A range of the lookup reaches into about this many buckets on average: wide enough buckets
/// that the lists stay short, narrow enough that a bucket lists few ranges it does not hold.
constexpr double kLookupBucketsPerRange = 4.0;
/// At most this many buckets (half a megabyte of list starts), for ranges far narrower than
/// their span.
constexpr std::size_t kMostLookupBuckets = std::size_t{1} << 16;

}  // namespace

// Sorting by low bound lets one pass do the merging: a later range can only touch the last merged
// one, never an earlier one.
std::vector<RawRange> MergeRanges(std::vector<RawRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const RawRange& a, const RawRange& b) { return a.low < b.low; });
  std::vector<RawRange> merged;
  for (const RawRange& range : ranges) {
    if (!merged.empty() && range.low <= merged.back().high) {
      // The maximum matters when a range lies inside the one before: {10, 50} followed by {20, 30}
      // must stay {10, 50}.
      merged.back().high = std::max(merged.back().high, range.high);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

// Only the last range starting at or below range.low can hold it. A range that spans a gap is not
// covered: for {10, 20} and {30, 40}, asking for {15, 35} finds {10, 20}, and 35 > 20.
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

RangeLookup::RangeLookup(const std::vector<RawRange>& ranges) : m_ranges(ranges) {
  if (ranges.empty()) return;
  // The span and total width of the ranges that can hold anything.
  double low = 0.0;
  double high = 0.0;
  double widths = 0.0;
  bool any = false;
  for (const RawRange& range : ranges) {
    if (!(range.low <= range.high)) continue;
    low = any ? std::min(low, range.low) : range.low;
    high = any ? std::max(high, range.high) : range.high;
    widths += range.high - range.low;
    any = true;
  }
  std::size_t bucketCount = 1;
  const double span = high - low;
  if (any && std::isfinite(span) && span > 0.0 && std::isfinite(widths)) {
    // Ranges that are all single points: kLookupBucketsPerRange buckets per range.
    const double perWidth = widths > 0.0 ? span / widths : 1.0;
    const double wanted = kLookupBucketsPerRange * static_cast<double>(ranges.size()) * perWidth;
    bucketCount =
        static_cast<std::size_t>(std::clamp(wanted, 1.0, static_cast<double>(kMostLookupBuckets)));
  }
  m_buckets = EvenBuckets(low, high, bucketCount);
  // Each range is listed in the buckets of its two bounds and every bucket between: the buckets
  // are monotone, so every flight time it holds falls into one of them.
  m_starts.assign(bucketCount + 1, 0);
  const auto eachListing = [&](auto list) {
    for (std::size_t index = 0; index < ranges.size(); ++index) {
      if (!(ranges[index].low <= ranges[index].high)) continue;
      const std::size_t last = m_buckets(ranges[index].high);
      for (std::size_t b = m_buckets(ranges[index].low); b <= last; ++b) list(b, index);
    }
  };
  eachListing([&](std::size_t bucket, std::size_t) { ++m_starts[bucket + 1]; });
  for (std::size_t b = 1; b <= bucketCount; ++b) m_starts[b] += m_starts[b - 1];
  m_listed.resize(m_starts[bucketCount]);
  std::vector<std::size_t> next(m_starts.begin(), m_starts.end() - 1);
  eachListing([&](std::size_t bucket, std::size_t index) { m_listed[next[bucket]++] = index; });
}

}  // namespace Tavix::Host
