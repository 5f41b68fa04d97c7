// Tests of the stable radix sort by a double key against std::stable_sort of the same items.
#include "host/support/StableRadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace Tavix::Host {
namespace {

struct Item {
  double key;
  std::size_t order;  // where it stood before the sort
};

/// What the radix sort must give: std::stable_sort of items[first, end) by `key <`.
std::vector<Item> StableSorted(std::vector<Item> items, std::size_t first) {
  std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(first), items.end(),
                   [](const Item& a, const Item& b) { return a.key < b.key; });
  return items;
}

void ExpectSameItems(const std::vector<Item>& actual, const std::vector<Item>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].order, expected[i].order) << "position " << i;
  }
}

std::vector<Item> Numbered(const std::vector<double>& keys) {
  std::vector<Item> items;
  for (const double key : keys) items.push_back(Item{key, items.size()});
  return items;
}

TEST(StableRadixSortTest, GivesTheStableSortOfEdgeKeysWithEqualKeysInTheirOrder) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  const std::vector<std::vector<double>> cases = {
      {},
      {1.0},
      {2.0, 1.0},
      {0.0, -0.0, 0.0, -0.0},  // equal keys: the order they had
      {-1.5, 1.5, -kInfinity, kInfinity, kTiny, -kTiny, 0.0, -0.0, -1e308, 1e308},
      {3.0, 3.0, 1.0, 3.0, 1.0, 2.0, 2.0},
      {16402.6155, 16402.6155, 16402.615500000002, 16402.615499999998}};
  for (const std::vector<double>& keys : cases) {
    std::vector<Item> items = Numbered(keys);
    const std::vector<Item> expected = StableSorted(items, 0);
    StableRadixSort().Sort(items, 0, [](const Item& item) { return item.key; });
    ExpectSameItems(items, expected);
  }
}

TEST(StableRadixSortTest, SortsOnlyTheTailAndReusesItsMemoryAcrossCalls) {
  std::mt19937_64 engine(11);
  std::uniform_real_distribution<double> time(15000.0, 85000.0);
  std::uniform_int_distribution<int> small(-20, 20);
  StableRadixSort sorter;
  for (const std::size_t count : {3U, 1000U, 70000U, 500U}) {
    std::vector<double> keys;
    for (std::size_t i = 0; i < count; ++i) {
      // Flight-time-like keys, many repeated, and small ppm-like ones of both signs.
      keys.push_back(i % 3 == 0 ? static_cast<double>(small(engine)) * 0.25 : time(engine));
      if (i % 7 == 0 && i > 0) keys.back() = keys[i - 1];
    }
    std::vector<Item> items = Numbered(keys);
    const std::size_t first = count / 3;
    const std::vector<Item> expected = StableSorted(items, first);
    sorter.Sort(items, first, [](const Item& item) { return item.key; });
    ExpectSameItems(items, expected);
  }
}

}  // namespace
}  // namespace Tavix::Host
