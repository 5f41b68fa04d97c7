// Tests of the bucket sort against std::sort by the same strict total order, and of the even
// buckets' monotone numbering.
#include "host/support/BucketSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace Tavix::Host {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Item {
  double key;
  std::size_t order;  // where it stood before the sort
};

/// By key, equal keys (-0.0 and +0.0 among them) by their earlier place: strict and total.
bool KeyThenOrder(const Item& a, const Item& b) {
  return a.key < b.key || (a.key == b.key && a.order < b.order);
}

std::vector<Item> Numbered(const std::vector<double>& keys) {
  std::vector<Item> items;
  for (const double key : keys) items.push_back(Item{key, items.size()});
  return items;
}

/// Sorts `keys` with buckets `bucketCount` over [low, high] and expects std::sort's sequence.
void ExpectSortedAsStdSort(const std::vector<double>& keys, double low, double high,
                           std::size_t bucketCount, BucketSort& sorter) {
  std::vector<Item> items = Numbered(keys);
  std::vector<Item> expected = items;
  std::sort(expected.begin(), expected.end(), KeyThenOrder);
  const EvenBuckets buckets(low, high, bucketCount);
  sorter.Sort(
      items, buckets.Count(), [&buckets](const Item& item) { return buckets(item.key); },
      KeyThenOrder);
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].order, expected[i].order)
        << "position " << i << " of " << keys.size() << " keys, " << bucketCount << " buckets";
    // The signs of zeros come out where the order puts them, not where the bucket put them.
    EXPECT_EQ(std::signbit(items[i].key), std::signbit(expected[i].key)) << "position " << i;
  }
}

TEST(BucketSortTest, GivesTheSequenceOfStdSortOnEdgeKeysForAnyNumberOfBuckets) {
  struct TestCase {
    std::vector<double> keys;
    double low;  // the buckets' range
    double high;
  };
  const TestCase kCases[] = {
      // Nothing or one item to sort.
      {{}, 0.0, 1.0},
      {{0.5}, 0.0, 1.0},
      // Equal keys, zeros of both signs among them: their earlier order.
      {{0.0, -0.0, 0.0, -0.0, 0.0}, -1.0, 1.0},
      {{3.0, 3.0, 1.0, 3.0, 1.0, 2.0, 2.0}, 1.0, 3.0},
      // Keys on the range's bounds, one step inside and outside, and far outside: the end
      // buckets take what lies beyond.
      {{1.0, 0.0, std::nextafter(1.0, 2.0), std::nextafter(0.0, -1.0), std::nextafter(1.0, 0.0),
        std::nextafter(0.0, 1.0), -kInfinity, kInfinity, 1e308, -1e308, 0.5},
       0.0,
       1.0},
      // Neighbouring doubles that share a bucket of any width.
      {{16402.6155, 16402.615500000002, 16402.6155, 16402.615499999998}, 15000.0, 85000.0},
      // A range of no width: every key in one bucket.
      {{2.0, 1.0, 2.0, 0.5}, 1.0, 1.0},
  };
  BucketSort sorter;
  for (const TestCase& test : kCases) {
    for (const std::size_t bucketCount : {0U, 1U, 2U, 3U, 1000U}) {
      ExpectSortedAsStdSort(test.keys, test.low, test.high, bucketCount, sorter);
    }
  }
}

TEST(BucketSortTest, GivesTheSequenceOfStdSortOnSpreadClusteredAndRepeatedKeys) {
  std::mt19937_64 engine(11);
  std::uniform_real_distribution<double> time(15000.0, 85000.0);
  std::normal_distribution<double> cluster(-100.0, 0.5);
  std::uniform_int_distribution<int> small(-20, 20);
  BucketSort sorter;  // its memory reused from call to call
  for (const std::size_t count : {3U, 1000U, 70000U, 500U}) {
    std::vector<double> spread;
    std::vector<double> clustered;
    for (std::size_t i = 0; i < count; ++i) {
      // Flight-time-like keys, some repeated, and small ppm-like ones of both signs.
      spread.push_back(i % 3 == 0 ? static_cast<double>(small(engine)) * 0.25 : time(engine));
      if (i % 7 == 0 && i > 0) spread.back() = spread[i - 1];
      // Most keys in a narrow cluster: a few buckets hold nearly all of them.
      clustered.push_back(i % 10 == 0 ? time(engine) / 85.0 - 500.0 : cluster(engine));
    }
    for (const std::size_t bucketCount : {count, 4 * count}) {
      ExpectSortedAsStdSort(spread, -5.0, 85000.0, bucketCount, sorter);
      ExpectSortedAsStdSort(clustered, -1000.0, 1000.0, bucketCount, sorter);
    }
  }
}

TEST(BucketSortTest, EvenBucketsNumberInOrderFromTheFirstToTheLast) {
  const EvenBuckets buckets(-1000.0, 1000.0, 7);
  ASSERT_EQ(buckets.Count(), 7U);
  EXPECT_EQ(buckets(-1000.0), 0U);
  EXPECT_EQ(buckets(std::nextafter(1000.0, 0.0)), 6U);
  EXPECT_EQ(buckets(1000.0), 6U);
  EXPECT_EQ(buckets(-kInfinity), 0U);
  EXPECT_EQ(buckets(kInfinity), 6U);
  EXPECT_EQ(buckets(kNaN), 0U);
  // Over a sweep across the range and beyond, numbers never fall and every bucket is met.
  std::vector<std::size_t> met(buckets.Count(), 0);
  std::size_t previous = 0;
  for (double value = -1100.0; value <= 1100.0; value += 0.37) {
    for (const double near : {std::nextafter(value, -kInfinity), value}) {
      const std::size_t bucket = buckets(near);
      ASSERT_LT(bucket, buckets.Count()) << near;
      EXPECT_GE(bucket, previous) << near;
      previous = bucket;
      ++met[bucket];
    }
  }
  for (std::size_t b = 0; b < met.size(); ++b) EXPECT_GT(met[b], 0U) << "bucket " << b;
  // No buckets asked for, or a range of no width: one bucket.
  EXPECT_EQ(EvenBuckets(0.0, 1.0, 0).Count(), 1U);
  EXPECT_EQ(EvenBuckets(5.0, 5.0, 9)(7.0), 0U);
}

}  // namespace
}  // namespace Tavix::Host
