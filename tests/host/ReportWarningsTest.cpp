// Tests of the cap on point warnings: the first ones are named, the rest counted in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "host/report/ReportWarnings.h"

namespace Tavix::Host {
namespace {

/// A report of `count` points on lines 1..count whose every `stride`-th point (from the first) is
/// 150 ppm off and the others 1 ppm; the figures leave no other warning.
CalibrationReport ReportWithLargeErrors(std::size_t count, std::size_t stride) {
  constexpr double kLargeError = -150.0;
  constexpr double kSmallError = 1.0;
  CalibrationReport report;
  report.source = "mix.csv";
  report.stdDevPpmUnbiased = 1.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double error = i % stride == 0 ? kLargeError : kSmallError;
    report.points.push_back({1.0, 100.0 + static_cast<double>(i), 0.0, error, i + 1});
  }
  return report;
}

TEST(ReportWarningsTest, TheFirstTwentyPointsAreNamedAndTheRestCountedInOneLine) {
  struct TestCase {
    std::size_t points;   // in the report
    std::size_t stride;   // every stride-th point is beyond the limit
    const char* summary;  // the last line, or nullptr when every point is named
  };
  const TestCase kCases[] = {
      // Up to the cap, every point is named and nothing is summed up.
      {20, 1, nullptr},
      {40, 2, nullptr},
      // One past the cap: the singular; many past it: the count of those not named.
      {21, 1, "... and 1 more point beyond 100 ppm"},
      {63, 3, "... and 1 more point beyond 100 ppm"},
      {1000, 1, "... and 980 more points beyond 100 ppm"},
      {100000, 2, "... and 49980 more points beyond 100 ppm"},
  };
  for (const TestCase& test : kCases) {
    const std::vector<std::string> warnings =
        CollectWarnings(ReportWithLargeErrors(test.points, test.stride));
    const std::size_t named =
        std::min<std::size_t>(kMaxPointWarnings, (test.points + test.stride - 1) / test.stride);
    ASSERT_EQ(warnings.size(), named + (test.summary != nullptr ? 1 : 0)) << test.points;
    // The named ones are the first in the file, in its order.
    for (std::size_t i = 0; i < named; ++i) {
      const std::string expected = "mix.csv:" + std::to_string(i * test.stride + 1) + ": ";
      EXPECT_EQ(warnings[i].rfind(expected, 0), 0U) << warnings[i];
    }
    if (test.summary != nullptr) {
      EXPECT_EQ(warnings.back(), test.summary);
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
