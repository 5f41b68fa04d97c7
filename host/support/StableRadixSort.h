// A stable sort of items by a double key, by radix (least significant digit first): for the runs
// of thousands of items that calibrate sorts while it reads its peaks, several times faster than
// a comparison sort, and with no comparison to mispredict.
//
//   StableRadixSort sorter;
//   sorter.Sort(entries, runStart, [](const Entry& e) { return e.raw; });
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tavix::Host {

/// Sorts items[first, end) by key ascending, equal keys (-0.0 and +0.0 among them) in the order
/// they had: the sequence std::stable_sort with `a < b` on the keys gives. Keys must not be NaN.
/// The object keeps its scratch memory between calls; one thread uses an object.
class StableRadixSort {
 public:
  template <class T, class Key>
  void Sort(std::vector<T>& items, std::size_t first, Key key) {
    const std::size_t count = items.size() - first;
    if (count < 2) return;
    m_slots.resize(count);
    m_scratch.resize(count);
    std::array<std::array<std::size_t, kBuckets>, kPasses> counts{};
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t ordered = OrderedBits(key(items[first + i]));
      m_slots[i] = Slot{ordered, i};
      for (std::size_t pass = 0; pass < kPasses; ++pass) ++counts[pass][Digit(ordered, pass)];
    }
    for (std::size_t pass = 0; pass < kPasses; ++pass) {
      std::array<std::size_t, kBuckets>& bucket = counts[pass];
      // A digit every key shares leaves the order as it is.
      if (bucket[Digit(m_slots[0].key, pass)] == count) continue;
      std::size_t start = 0;
      for (std::size_t& size : bucket) {
        const std::size_t next = start + size;
        size = start;
        start = next;
      }
      for (const Slot& slot : m_slots) m_scratch[bucket[Digit(slot.key, pass)]++] = slot;
      m_slots.swap(m_scratch);
    }
    std::vector<T> sorted;
    sorted.reserve(count);
    for (const Slot& slot : m_slots) sorted.push_back(items[first + slot.position]);
    std::copy(sorted.begin(), sorted.end(), items.begin() + static_cast<std::ptrdiff_t>(first));
  }

 private:
  static constexpr std::size_t kDigitBits = 11;  // 2048 buckets: six passes cover the 64 bits
  static constexpr std::size_t kPasses = (64 + kDigitBits - 1) / kDigitBits;
  static constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

  struct Slot {
    std::uint64_t key;
    std::size_t position;
  };

  /// The bits of `value` as an unsigned integer in the order of the doubles: negative values
  /// reversed below the positive ones; -0.0 as +0.0, which compares equal to it.
  static std::uint64_t OrderedBits(double value) {
    const double normalized = value + 0.0;  // -0.0 + 0.0 is +0.0
    std::uint64_t bits = 0;
    std::memcpy(&bits, &normalized, sizeof bits);
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    return (bits & kSign) != 0 ? ~bits : bits | kSign;
  }

  static std::size_t Digit(std::uint64_t key, std::size_t pass) {
    return static_cast<std::size_t>((key >> (pass * kDigitBits)) & (kBuckets - 1));
  }

  std::vector<Slot> m_slots;
  std::vector<Slot> m_scratch;
};

}  // namespace Tavix::Host
