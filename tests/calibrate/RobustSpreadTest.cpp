// Median and MAD of ppm errors.
#include "host/calibrate/RobustSpread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Tavix::Host {
namespace {

TEST(RobustSpreadTest, MedianAndMadFollowTheirDefinitions) {
  struct TestCase {
    std::vector<double> values;
    double median;
    double mad;  // unscaled
  };
  const TestCase kCases[] = {
      // A single value has no spread.
      {{2.5}, 2.5, 0.0},
      // Odd count: the middle value; deviations 2, 1, 0 -> 1.
      {{3.0, -1.0, 1.0}, 1.0, 2.0},
      // Even count: the mean of the two middle values, for the median (0.25) and for the MAD
      // (deviations 0.05, 0.05, 0.35, 24.75).
      {{0.3, -0.1, 25.0, 0.2}, 0.25, 0.2},
      // One far outlier moves neither figure much: that is why the rule uses them.
      {{-1.0, -0.5, 0.0, 0.5, 1.0, 1000.0}, 0.25, 0.75},
      // Order does not matter.
      {{1000.0, 1.0, 0.5, 0.0, -0.5, -1.0}, 0.25, 0.75},
  };
  for (const TestCase& test : kCases) {
    const RobustSpread spread = ComputeRobustSpread(test.values);
    EXPECT_DOUBLE_EQ(spread.median, test.median) << ::testing::PrintToString(test.values);
    EXPECT_DOUBLE_EQ(spread.mad, test.mad) << ::testing::PrintToString(test.values);
    EXPECT_DOUBLE_EQ(spread.ScaledMad(), test.mad * 1.482602218505602);
  }
}

TEST(RobustSpreadTest, NoValuesGiveNaN) {
  const RobustSpread spread = ComputeRobustSpread({});
  EXPECT_TRUE(std::isnan(spread.median));
  EXPECT_TRUE(std::isnan(spread.mad));
}

}  // namespace
}  // namespace Tavix::Host
