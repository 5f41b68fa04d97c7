// Tests of the flight-time ranges' lookup: the ranges it names for a flight time are exactly
// those that hold it, in index order, for overlapping, nested, point-like and broken ranges.
#include "host/calibrate/RawRanges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace Tavix::Host {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// The indices of the ranges with low <= raw <= high, ascending.
std::vector<std::size_t> Holding(const std::vector<RawRange>& ranges, double raw) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].low <= raw && raw <= ranges[i].high) indices.push_back(i);
  }
  return indices;
}

/// Every bound of `ranges`, one step to each side of it, and the midpoints of each range.
std::vector<double> ProbesOf(const std::vector<RawRange>& ranges) {
  std::vector<double> probes = {0.0, -1.0, 1e9};
  for (const RawRange& range : ranges) {
    for (const double bound : {range.low, range.high}) {
      probes.push_back(bound);
      probes.push_back(std::nextafter(bound, -kInfinity));
      probes.push_back(std::nextafter(bound, kInfinity));
    }
    probes.push_back(range.low + (range.high - range.low) / 2.0);
  }
  return probes;
}

void ExpectLookupHolds(const std::vector<RawRange>& ranges, const std::vector<double>& probes,
                       const char* what) {
  const RangeLookup lookup(ranges);
  for (const double raw : probes) {
    std::vector<std::size_t> visited;
    lookup.ForEachHolding(raw, [&visited](std::size_t index) { visited.push_back(index); });
    EXPECT_EQ(visited, Holding(ranges, raw)) << what << ", flight time " << raw;
  }
}

TEST(RawRangesTest, LookupNamesExactlyTheRangesThatHoldAFlightTime) {
  struct TestCase {
    const char* what;
    std::vector<RawRange> ranges;
  };
  const TestCase kCases[] = {
      {"no ranges", {}},
      {"one range", {{10.0, 20.0}}},
      {"disjoint, out of order", {{30.0, 40.0}, {10.0, 20.0}, {50.0, 50.5}}},
      {"overlapping and touching", {{10.0, 20.0}, {15.0, 30.0}, {30.0, 31.0}, {5.0, 12.0}}},
      {"nested", {{10.0, 100.0}, {20.0, 30.0}, {25.0, 26.0}, {10.0, 100.0}}},
      {"single points, and a point inside a range", {{7.0, 7.0}, {9.0, 9.0}, {6.0, 8.0}}},
      {"all single points", {{7.0, 7.0}, {9.0, 9.0}, {9.0, 9.0}}},
      // A broken bound holds nothing; the others still answer.
      {"a NaN bound", {{kNaN, 20.0}, {10.0, kNaN}, {12.0, 14.0}}},
      {"an empty range", {{20.0, 10.0}, {12.0, 14.0}}},
      {"only broken ranges", {{kNaN, kNaN}, {20.0, 10.0}}},
      // Unbounded ranges give an unbounded span: one bucket lists everything.
      {"an unbounded range", {{-kInfinity, kInfinity}, {12.0, 14.0}}},
      // Windows of very different widths: a narrow one among wide ones.
      {"narrow and wide", {{15000.0, 15030.0}, {15010.0, 15010.001}, {90000.0, 90200.0}}},
  };
  for (const TestCase& test : kCases)
    ExpectLookupHolds(test.ranges, ProbesOf(test.ranges), test.what);
}

TEST(RawRangesTest, LookupNamesExactlyTheRangesThatHoldAFlightTimeAmongManyWindows) {
  // Calibrant-like windows of ±1000 ppm over 15000-97000 ns, some overlapping, with random
  // flight times besides their bounds.
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<double> centre(15000.0, 97000.0);
  std::uniform_real_distribution<double> ppm(1.0, 3000.0);
  std::vector<RawRange> windows;
  for (int i = 0; i < 300; ++i) {
    const double t = centre(engine);
    const double half = t * ppm(engine) * 1e-6;
    windows.push_back(RawRange{t - half, t + half});
  }
  std::vector<double> probes = ProbesOf(windows);
  for (int i = 0; i < 20000; ++i) probes.push_back(centre(engine));
  ExpectLookupHolds(windows, probes, "300 windows");
}

}  // namespace
}  // namespace Tavix::Host
