// Sorting a vector that grows chunk by chunk: each chunk is sorted as a run when it is appended,
// and runs are merged as they come, so that little is left to merge at the end.
//
//   SortedRuns<Entry, &Entry::Before> runs;
//   items.insert(items.end(), chunk.begin(), chunk.end());
//   runs.SortRun(items, startOfChunk);
//   runs.AddRun(items, startOfChunk);
//   runs.MergeAll(items);  // items is now sorted
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace Tavix::Host {

/// With a strict total order `Less`, the result equals one sort of all the items, whatever the
/// chunks were. A run is merged with the one before while it is at least as long, as a binary
/// counter carries, so every item is moved O(log chunks) times.
template <class T, bool (*Less)(const T&, const T&)>
class SortedRuns {
 public:
  /// Sorts items[runStart, end), the newest run.
  static void SortRun(std::vector<T>& items, std::size_t runStart) {
    std::sort(items.begin() + Offset(runStart), items.end(), Order());
  }

  /// Takes items[runStart, end), sorted, as a run; items before runStart are the runs so far.
  void AddRun(std::vector<T>& items, std::size_t runStart) {
    if (items.size() == runStart) return;
    m_runStarts.push_back(runStart);
    while (m_runStarts.size() >= 2) {
      const std::size_t last = items.size() - m_runStarts.back();
      const std::size_t before = m_runStarts.back() - m_runStarts[m_runStarts.size() - 2];
      if (last < before) break;
      MergeLastTwo(items);
    }
  }

  /// Merges every run: items is sorted.
  void MergeAll(std::vector<T>& items) {
    while (m_runStarts.size() >= 2) MergeLastTwo(items);
  }

 private:
  /// A function object, so that the sort and the merge inline the order.
  struct Order {
    bool operator()(const T& a, const T& b) const { return Less(a, b); }
  };

  static std::ptrdiff_t Offset(std::size_t index) { return static_cast<std::ptrdiff_t>(index); }

  void MergeLastTwo(std::vector<T>& items) {
    const auto middle = items.begin() + Offset(m_runStarts.back());
    m_runStarts.pop_back();
    std::inplace_merge(items.begin() + Offset(m_runStarts.back()), middle, items.end(), Order());
  }

  std::vector<std::size_t> m_runStarts;  // of the runs not yet merged, ascending
};

}  // namespace Tavix::Host
