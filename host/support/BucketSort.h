// A sort by a strict order that first deals the items into buckets by a monotone bucket number
// (one counting pass and one stable scatter), then sorts each bucket on its own: for keys spread
// about evenly over a known range, a few items per bucket, so the work is a few passes over the
// items, not a comparison sort of them all.
//
//   BucketSort sorter;
//   sorter.Sort(entries, buckets, [&](const Entry& e) { return BucketOf(e.raw); }, Before);
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Tavix::Host {

/// Sorts items by `less`, a strict weak order. `bucketOf` gives each item a bucket below
/// `bucketCount` and must be monotone: less(a, b) implies bucketOf(a) <= bucketOf(b). With
/// `less` a strict total order the result is the sequence any sort by it gives; items that
/// `less` ties keep no particular order. The object keeps its scratch memory between calls; one
/// thread uses an object.
class BucketSort {
 public:
  template <class T, class BucketOf, class Less>
  void Sort(std::vector<T>& items, std::size_t bucketCount, BucketOf bucketOf, Less less) {
    if (items.size() < 2) return;
    if (items.size() > std::numeric_limits<Count>::max()) {
      std::sort(items.begin(), items.end(), less);
      return;
    }
    bucketCount = std::max<std::size_t>(bucketCount, 1);
    // Counted, then summed so that m_ends[b] is where bucket b begins; the scatter moves each
    // to where bucket b ends, which is where bucket b + 1 begins.
    m_ends.assign(bucketCount, 0);
    for (const T& item : items) ++m_ends[bucketOf(item)];
    Count begin = 0;
    for (Count& end : m_ends) {
      const Count size = end;
      end = begin;
      begin += size;
    }
    std::vector<T> dealt(items.size());
    for (const T& item : items) dealt[m_ends[bucketOf(item)]++] = item;
    items.swap(dealt);
    // Buckets too large for insertion are sorted on their own; then one insertion pass over all
    // sorts the rest. An item never moves past an item of an earlier bucket (the buckets are
    // monotone, so `less` never puts it first), so each moves at most across its own bucket.
    Count first = 0;
    for (const Count last : m_ends) {
      if (last - first > kInsertionSortMost) {
        std::sort(items.begin() + first, items.begin() + last, less);
      }
      first = last;
    }
    for (std::size_t next = 1; next < items.size(); ++next) {
      if (!less(items[next], items[next - 1])) continue;
      T item = items[next];
      std::size_t place = next;
      for (; place > 0 && less(item, items[place - 1]); --place) items[place] = items[place - 1];
      items[place] = item;
    }
  }

 private:
  using Count = std::uint32_t;  // more items than this are sorted by std::sort alone
  /// Buckets up to this size are sorted by insertion; larger ones by std::sort.
  static constexpr Count kInsertionSortMost = 16;

  std::vector<Count> m_ends;
};

/// The bucket of `value` among `bucketCount` equal buckets over [low, high] (values outside go
/// to the end buckets): monotone in `value`, as every step (subtraction, scaling by a positive
/// factor, truncation, clamping) keeps the order or makes a tie.
class EvenBuckets {
 public:
  EvenBuckets(double low, double high, std::size_t bucketCount)
      : m_low(low),
        m_last(std::max<std::size_t>(bucketCount, 1) - 1),
        m_scale(high > low ? static_cast<double>(m_last + 1) / (high - low) : 0.0) {}
  std::size_t Count() const { return m_last + 1; }
  std::size_t operator()(double value) const {
    const double scaled = (value - m_low) * m_scale;
    // Written so that NaN goes to bucket 0.
    if (!(scaled > 0.0)) return 0;
    return scaled >= static_cast<double>(m_last) ? m_last : static_cast<std::size_t>(scaled);
  }

 private:
  double m_low;
  std::size_t m_last;
  double m_scale;
};

}  // namespace Tavix::Host
