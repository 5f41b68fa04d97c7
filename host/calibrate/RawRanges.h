// Flight-time ranges: merging them, and telling quickly whether a flight time lies in one.
//
//   std::vector<RawRange> ranges = MergeRanges({{10.0, 20.0}, {15.0, 30.0}});  // {10, 30}
//   RangeMembership membership(ranges);
//   bool near = membership.Contains(12.5);
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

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
    switch (m_kinds[bucket]) {
      case Kind::kOutside:
        return false;
      case Kind::kInside:
        return true;
      case Kind::kMixed:
        break;
    }
    return Search(raw);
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

}  // namespace Tavix::Host
