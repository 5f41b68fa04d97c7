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
    bucketCount = std::max<std::size_t>(bucketCount, 1);
    // m_starts[b] is where bucket b begins; m_starts[bucketCount] is the end.
    m_starts.assign(bucketCount + 1, 0);
    for (const T& item : items) ++m_starts[bucketOf(item) + 1];
    for (std::size_t b = 1; b <= bucketCount; ++b) m_starts[b] += m_starts[b - 1];
    m_next.assign(m_starts.begin(), m_starts.end() - 1);
    std::vector<T> dealt(items.size());
    for (const T& item : items) dealt[m_next[bucketOf(item)]++] = item;
    items.swap(dealt);
    for (std::size_t b = 0; b < bucketCount; ++b) {
      const std::size_t first = m_starts[b];
      const std::size_t last = m_starts[b + 1];
      if (last - first > 1) {
        std::sort(items.begin() + static_cast<std::ptrdiff_t>(first),
                  items.begin() + static_cast<std::ptrdiff_t>(last), less);
      }
    }
  }

 private:
  std::vector<std::size_t> m_starts;
  std::vector<std::size_t> m_next;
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
