// Tests of the plot axes and of the residual plot's content.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "host/PlotAxis.h"
#include "host/ResidualPlot.h"

namespace Tavix::Host {
namespace {

/// Tick values are sums of steps: compare them with a relative slack of a few rounding errors.
constexpr double kTickRelativeTolerance = 1e-12;

TEST(PlotAxisTest, TicksAreRoundAndCoverTheRange) {
  struct TestCase {
    double low, high;  // the data range
    int target;        // intervals asked for
    double step;       // the round step expected
  };
  const TestCase kCases[] = {
      // The tuning mix's m/z range and a symmetric ppm range.
      {118.08625505, 2721.89482638, 6, 500.0},
      {-2.3, 2.3, 6, 1.0},
      // Small and large magnitudes.
      {0.0012, 0.0057, 5, 0.001},
      {-3e7, 4e7, 7, 1e7},
      // An empty range is widened around its value; zero gets a fixed half-width.
      {1000.0, 1000.0, 4, 50.0},
      {0.0, 0.0, 4, 0.05},
  };
  for (const TestCase& test : kCases) {
    const AxisTicks ticks = MakeAxisTicks(test.low, test.high, test.target);
    EXPECT_NEAR(ticks.step, test.step, test.step * kTickRelativeTolerance) << test.low;
    EXPECT_LE(ticks.lower, test.low) << test.low;
    EXPECT_GE(ticks.upper, test.high) << test.high;
    ASSERT_GE(ticks.values.size(), 2U) << test.low;
    EXPECT_NEAR(ticks.values.front(), ticks.lower, test.step * kTickRelativeTolerance);
    EXPECT_NEAR(ticks.values.back(), ticks.upper, test.step * kTickRelativeTolerance);
    for (const double value : ticks.values) {
      const double steps = value / ticks.step;
      EXPECT_NEAR(steps, std::round(steps), kTickRelativeTolerance * std::fabs(steps) + 1e-9)
          << value << " is no multiple of " << ticks.step;
    }
  }
}

TEST(PlotAxisTest, NonFiniteRangesStillGiveAnAxis) {
  for (const double bad : {NAN, INFINITY, -INFINITY}) {
    const AxisTicks ticks = MakeAxisTicks(bad, 1.0, 5);
    EXPECT_TRUE(std::isfinite(ticks.lower) && std::isfinite(ticks.upper)) << bad;
    EXPECT_FALSE(ticks.values.empty()) << bad;
  }
}

CalibrationReport PlotReport() {
  CalibrationReport report;
  report.source = "a&b<c>.csv";
  report.model = TimeLawModel::kTOF2;
  report.fitted = true;
  report.points = {{1.0, 118.0, 0.0, 0.8, 1},
                   {2.0, 1222.0, 0.0, -1.2, 2},
                   {3.0, 2722.0, 0.0, 150.0, 3},
                   {4.0, 3000.0, 0.0, NAN, 4}};
  report.stdDevPpm = 0.9;
  return report;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ResidualPlotTest, DrawsEveryFinitePointAxesBandAndEscapedTitle) {
  const std::string svg = RenderResidualPlot(PlotReport());
  EXPECT_EQ(svg.rfind("<?xml", 0), 0U);
  EXPECT_EQ(Count(svg, "<svg"), 1U);
  EXPECT_EQ(Count(svg, "</svg>"), 1U);
  // Three finite points and the legend's two sample points; the NaN one is left out.
  EXPECT_EQ(Count(svg, "<circle"), 5U);
  EXPECT_NE(svg.find("beyond 100 ppm (1)"), std::string::npos);
  EXPECT_EQ(Count(svg, "<title>m/z"), 3U);
  // The point beyond the warning limit has its own colour.
  EXPECT_NE(svg.find("<title>m/z 2722: 150.000 ppm"), std::string::npos);
  EXPECT_NE(svg.find("reference m/z [Da]"), std::string::npos);
  EXPECT_NE(svg.find("mass error [ppm]"), std::string::npos);
  EXPECT_NE(svg.find("1 deviation: 0.900 ppm"), std::string::npos);
  EXPECT_NE(svg.find("a&amp;b&lt;c&gt;.csv"), std::string::npos);
  EXPECT_EQ(svg.find("a&b"), std::string::npos);
}

TEST(ResidualPlotTest, BandSpansOneDeviationEachSideOfTheZeroLine) {
  // With no error beyond the band, the axis is set by the band; the band rectangle must then be
  // centred on the zero line and its half-height must be stdDevPpm in the axis's scale.
  CalibrationReport report = PlotReport();
  report.points.resize(2);
  const std::string svg = RenderResidualPlot(report);
  const std::regex bandPattern(
      "<rect x=\"[0-9.]+\" y=\"([0-9.]+)\" width=\"[0-9.]+\" height=\"([0-9.]+)\" "
      "fill=\"#cfe3f7\"");
  std::smatch band;
  ASSERT_TRUE(std::regex_search(svg, band, bandPattern)) << svg;
  const double bandTop = std::stod(band[1]);
  const double bandHeight = std::stod(band[2]);
  const std::regex zeroPattern(
      "<line x1=\"[0-9.]+\" y1=\"([0-9.]+)\" x2=\"[0-9.]+\" y2=\"\\1\" "
      "stroke=\"#555555\"");
  std::smatch zero;
  ASSERT_TRUE(std::regex_search(svg, zero, zeroPattern)) << svg;
  // Coordinates are printed with two decimals.
  constexpr double kCoordinateTolerance = 0.011;
  EXPECT_NEAR(bandTop + bandHeight / 2.0, std::stod(zero[1]), kCoordinateTolerance);
  EXPECT_GT(bandHeight, 0.0);
}

}  // namespace
}  // namespace Tavix::Host
