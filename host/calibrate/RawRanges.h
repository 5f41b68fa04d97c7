// Flight-time ranges: merging them, and telling quickly whether a flight time lies in one.
//
//   std::vector<RawRange> ranges = MergeRanges({{10.0, 20.0}, {15.0, 30.0}});  // {10, 30}
//   RangeMembership membership(ranges);
//   bool near = membership.Contains(12.5);
//   RangeLookup lookup(windows);
//   lookup.ForEachHolding(12.5, [&](std::size_t window) { ... });
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "host/support/BucketSort.h"

namespace Tavix::Host {

/// A flight-time interval [low, high], ns.
struct RawRange {
  double low = 0.0;
  double high = 0.0;
};

/// The union of `ranges` as disjoint ranges in ascending order; ranges that touch are joined.
std::vector<RawRange> MergeRanges(std::vector<RawRange> ranges);

/// Whether one of `merged` (disjoint, ascending) holds all of `range`.
bool RangesCover(const std::vector<RawRange>& merged, const RawRange& range);

/// Whether a flight time lies in one of a set of disjoint ascending ranges, in about constant
/// time: the span of the ranges is cut into equal buckets, each marked as outside every range,
/// inside one, or mixed; only a time in a mixed bucket is searched for. `ranges` must outlive
/// the object. Contains is const and may be called from several threads at once.
class RangeMembership {
 public:
  explicit RangeMembership(const std::vector<RawRange>& ranges);
  bool Contains(double raw) const {
    if (!(raw >= m_low && raw <= m_high) || m_kinds.empty()) return false;
    const auto bucket =
        std::min(static_cast<std::size_t>((raw - m_low) * m_scale), kRangeBuckets - 1);
    // Only the rare mixed bucket branches: the others give their answer as a value, so a
    // caller can use it without a branch.
    const Kind kind = m_kinds[bucket];
    if (kind == Kind::kMixed) return Search(raw);
    return kind == Kind::kInside;
  }

 private:
  /// Buckets of the table: a range edge makes one bucket mixed, so with a few hundred ranges
  /// (edges of about 100 calibrants' windows) about one time in a hundred in the ranges' span
  /// is searched for.
  static constexpr std::size_t kRangeBuckets = 16384;
  enum class Kind : unsigned char { kOutside, kInside, kMixed };
  bool Search(double raw) const;

  const std::vector<RawRange>& m_ranges;
  double m_low = 0.0;
  double m_high = 0.0;
  double m_scale = 0.0;
  std::vector<Kind> m_kinds;
};

/// Which of a list of ranges (in any order, overlapping or not) hold a flight time, in about
/// constant time: the span of the ranges is cut into equal buckets, each listing the ranges that
/// reach into it, about as many buckets as keep a range a few buckets wide. The list stays a few
/// times the number of ranges long, whatever their widths. A range with a bound that is NaN
/// holds nothing. Const, so it may be used from several threads at once.
class RangeLookup {
 public:
  explicit RangeLookup(const std::vector<RawRange>& ranges);
  /// Calls visit(index) for each range that holds `raw` (low <= raw <= high), in ascending
  /// index order.
  template <class Visit>
  void ForEachHolding(double raw, Visit visit) const {
    if (m_ranges.empty()) return;
    const std::size_t bucket = m_buckets(raw);
    for (std::size_t k = m_starts[bucket]; k < m_starts[bucket + 1]; ++k) {
      const std::size_t index = m_listed[k];
      if (m_ranges[index].low <= raw && raw <= m_ranges[index].high) visit(index);
    }
  }

 private:
  std::vector<RawRange> m_ranges;
  EvenBuckets m_buckets{0.0, 0.0, 1};
  std::vector<std::size_t> m_starts;  // per bucket, where its list begins in m_listed; + the end
  std::vector<std::size_t> m_listed;  // range indices, bucket after bucket
};

}  // namespace Tavix::Host
