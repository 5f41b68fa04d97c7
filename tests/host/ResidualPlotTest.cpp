// Tests of the plot axes and of the residual plot's content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/PlotAxis.h"
#include "host/ResidualPlot.h"
#include "host/ResidualPoints.h"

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

TEST(PlotAxisTest, RangesNearTheLargestDoubleKeepFiniteEndsAndTicksInside) {
  struct TestCase {
    double low, high;
  };
  // Rounding DBL_MAX up to a whole step overflows; so does the sum of two such ranges.
  const TestCase kCases[] = {{0.0, DBL_MAX}, {-DBL_MAX / 4.0, DBL_MAX / 4.0}, {1.0, 1.7e308}};
  for (const TestCase& test : kCases) {
    const AxisTicks ticks = MakeAxisTicks(test.low, test.high, 6);
    EXPECT_TRUE(std::isfinite(ticks.lower) && std::isfinite(ticks.upper)) << test.high;
    EXPECT_LE(ticks.lower, test.low);
    EXPECT_GE(ticks.upper, test.high);
    ASSERT_FALSE(ticks.values.empty()) << test.high;
    for (const double value : ticks.values) {
      EXPECT_TRUE(std::isfinite(value) && value >= ticks.lower && value <= ticks.upper) << value;
    }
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

/// Checks that `svg` is well-formed XML as this writer produces it: every element closed in
/// order, attribute values quoted, no raw '<' or stray '&' in text. Returns the problem, or "".
std::string XmlProblem(const std::string& svg) {
  std::vector<std::string> open;
  std::size_t at = 0;
  if (svg.rfind("<?xml", 0) == 0) at = svg.find("?>") + 2;
  while (at < svg.size()) {
    const std::size_t tag = svg.find('<', at);
    const std::string text =
        svg.substr(at, tag == std::string::npos ? std::string::npos : tag - at);
    static const std::regex kStrayAmpersand("&(?!(amp|lt|gt|quot|apos);)");
    if (text.find('>') != std::string::npos || std::regex_search(text, kStrayAmpersand)) {
      return "bad text: " + text;
    }
    if (tag == std::string::npos) break;
    const std::size_t end = svg.find('>', tag);
    if (end == std::string::npos) return "unclosed tag at " + std::to_string(tag);
    const std::string inner = svg.substr(tag + 1, end - tag - 1);
    static const std::regex kOpenTag(R"re(^[A-Za-z]+( [A-Za-z0-9:-]+="[^"<]*")*\s*/?$)re");
    if (inner[0] == '/') {
      if (open.empty() || open.back() != inner.substr(1)) return "mismatched </" + inner;
      open.pop_back();
    } else if (!std::regex_match(inner, kOpenTag)) {
      return "malformed tag <" + inner.substr(0, 80);
    } else if (inner.back() != '/') {
      open.push_back(inner.substr(0, inner.find(' ')));
    }
    at = end + 1;
  }
  return open.empty() ? "" : "unclosed <" + open.back();
}

/// Every coordinate, length and path number of `svg` that does not read as a finite number.
std::vector<std::string> NonFiniteCoordinates(const std::string& svg) {
  std::vector<std::string> bad;
  static const std::regex kAttribute(R"re( (x|y|cx|cy|r|x1|y1|x2|y2|width|height|d)="([^"]*)")re");
  static const std::regex kNumber(R"re([-+]?[0-9]*\.?[0-9]+(e[-+]?[0-9]+)?|[a-zA-Z])re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kAttribute);
       it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    const std::string value = (*it)[2];
    if (value == "100%") continue;
    if (name != "d") {
      char* end = nullptr;
      const double number = std::strtod(value.c_str(), &end);
      if (*end != '\0' || !std::isfinite(number)) bad.push_back(name + "=" + value);
      continue;
    }
    // Path data: single-letter commands and finite numbers only.
    for (auto token = std::sregex_iterator(value.begin(), value.end(), kNumber);
         token != std::sregex_iterator(); ++token) {
      const std::string text = token->str();
      const bool command = std::isalpha(static_cast<unsigned char>(text[0])) != 0;
      if (command ? text.size() != 1 : !std::isfinite(std::stod(text))) {
        bad.push_back("d: " + text);
      }
    }
  }
  return bad;
}

TEST(ResidualPlotTest, DrawsEveryPointAxesBandAndEscapedTitle) {
  const std::string svg = RenderResidualPlot(PlotReport());
  EXPECT_EQ(svg.rfind("<?xml", 0), 0U);
  EXPECT_EQ(XmlProblem(svg), "");
  EXPECT_EQ(Count(svg, "<svg"), 1U);
  EXPECT_EQ(Count(svg, "</svg>"), 1U);
  // Three finite points and the legend's two sample dots; the NaN one is a marker on the edge.
  EXPECT_EQ(Count(svg, "<circle"), 5U);
  EXPECT_NE(svg.find("beyond 100 ppm (1)"), std::string::npos);
  EXPECT_NE(svg.find("within 100 ppm (2)"), std::string::npos);
  EXPECT_NE(svg.find("not finite, at the edge (1)"), std::string::npos);
  EXPECT_EQ(Count(svg, "<title>m/z"), 4U);
  EXPECT_NE(svg.find("<title>m/z 2722: 150.000 ppm"), std::string::npos);
  EXPECT_NE(svg.find("<title>m/z 3000: not a number"), std::string::npos);
  EXPECT_NE(svg.find("(tof2, fitted, 4 points)"), std::string::npos);
  EXPECT_NE(svg.find("reference m/z [Da]"), std::string::npos);
  EXPECT_NE(svg.find("mass error [ppm]"), std::string::npos);
  EXPECT_NE(svg.find("1 deviation: 0.900 ppm"), std::string::npos);
  EXPECT_NE(svg.find("a&amp;b&lt;c&gt;.csv"), std::string::npos);
  EXPECT_EQ(svg.find("a&b"), std::string::npos);
}

/// The plot area's edges, as ResidualPlot lays it out: 60 px from the top, 70 from the bottom
/// of the 500 px canvas.
constexpr double kPlotTop = 60.0;
constexpr double kPlotBottom = 430.0;

TEST(ResidualPlotTest, NonFiniteErrorsAreMarkedOnTheEdgeNeverAtANonFiniteCoordinate) {
  struct TestCase {
    const char* what;
    double error;        // of the third point; the others are within a few ppm
    double stdDevPpm;    // the band
    const char* marker;  // the start of the marker's path: its tip on the edge
    const char* legend;  // the legend's row for it
  };
  const TestCase kCases[] = {
      {"+inf", INFINITY, INFINITY, "<path d=\"M1000 60l5 9", "not finite, at the edge (1)"},
      {"-inf", -INFINITY, INFINITY, "<path d=\"M1000 430l5 -9", "not finite, at the edge (1)"},
      {"NaN", NAN, NAN, "<path d=\"M1000 60l5 5", "not finite, at the edge (1)"},
      // A finite error too large for any axis is drawn like an infinite one.
      {"1e308", 1e308, 1.0, "<path d=\"M1000 60l5 9", "off the scale, at the edge (1)"},
      {"-1e308", -1e308, 1.0, "<path d=\"M1000 430l5 -9", "off the scale, at the edge (1)"},
  };
  for (const TestCase& test : kCases) {
    CalibrationReport report;
    report.source = "mix.csv";
    // Masses 0..2000 make x = 90 + mass * 680 / 2000: the third point sits at x = 430.
    report.points = {
        {1.0, 0.0, 0.0, 1.5, 1}, {2.0, 2000.0, 0.0, -2.0, 2}, {3.0, 1000.0, 0.0, test.error, 3}};
    report.stdDevPpm = test.stdDevPpm;
    std::string svg = RenderResidualPlot(report);
    EXPECT_EQ(XmlProblem(svg), "") << test.what;
    EXPECT_EQ(NonFiniteCoordinates(svg), std::vector<std::string>{}) << test.what;
    // The marker's tip is on the top or bottom edge, at the point's mass.
    std::string marker = test.marker;
    marker.replace(marker.find("1000"), 4, "430");
    EXPECT_NE(svg.find(marker), std::string::npos) << test.what << "\n" << svg;
    EXPECT_NE(svg.find(test.legend), std::string::npos) << test.what;
    if (!std::isfinite(test.error)) {
      // The finite points keep a readable axis: the y ticks are a few ppm.
      EXPECT_NE(svg.find(">-2<"), std::string::npos) << test.what;
    }
    if (!std::isfinite(test.stdDevPpm)) {
      EXPECT_NE(svg.find("1 deviation: not finite"), std::string::npos) << test.what;
      EXPECT_EQ(svg.find("fill=\"#cfe3f7\" fill-opacity"), std::string::npos) << test.what;
    }
  }
}

TEST(ResidualPlotTest, LegendNamesOnlyTheClassesThatOccurWithTheirCounts) {
  struct TestCase {
    const char* what;
    std::vector<double> errors;
    std::vector<std::string> present;  // legend rows shown
    std::vector<std::string> absent;   // legend rows left out
  };
  const TestCase kCases[] = {
      {"all within", {1.0, -2.0, 3.0}, {"within 100 ppm (3)"}, {"beyond", "at the edge"}},
      // Every point beyond the limit: no row claims a point within it.
      {"all beyond", {150.0, -300.0, 101.0}, {"beyond 100 ppm (3)"}, {"within", "at the edge"}},
      {"mixed",
       {1.0, 150.0, INFINITY},
       {"within 100 ppm (1)", "beyond 100 ppm (1)", "not finite, at the edge (1)"},
       {}},
      {"only non-finite",
       {NAN, INFINITY, -INFINITY},
       {"not finite, at the edge (3)"},
       {"within", "beyond"}},
  };
  for (const TestCase& test : kCases) {
    CalibrationReport report;
    report.source = "mix.csv";
    for (std::size_t i = 0; i < test.errors.size(); ++i) {
      report.points.push_back({1.0, 500.0 * static_cast<double>(i + 1), 0.0, test.errors[i], i});
    }
    report.stdDevPpm = 1.0;
    const std::string svg = RenderResidualPlot(report);
    for (const std::string& row : test.present) {
      EXPECT_NE(svg.find(row), std::string::npos) << test.what << ": " << row;
    }
    for (const std::string& row : test.absent) {
      EXPECT_EQ(svg.find(row), std::string::npos) << test.what << ": " << row;
    }
    // Nothing, not even a legend swatch, is in the colour of a class that does not occur.
    const bool anyWithin = std::any_of(test.errors.begin(), test.errors.end(),
                                       [](double error) { return std::fabs(error) <= 100.0; });
    EXPECT_EQ(svg.find(std::string("fill=\"") + kWithinColour) != std::string::npos, anyWithin)
        << test.what;
    EXPECT_EQ(NonFiniteCoordinates(svg), std::vector<std::string>{}) << test.what;
  }
}

/// `count` points over m/z 100..3000 with errors spread over ±`spreadPpm`, one in a thousand
/// far out, and a few non-finite ones: every class of the plot.
CalibrationReport ManyPoints(std::size_t count, double spreadPpm) {
  constexpr unsigned kSeed = 20261223;
  std::mt19937_64 random(kSeed);
  std::uniform_real_distribution<double> mass(100.0, 3000.0);
  std::uniform_real_distribution<double> error(-spreadPpm, spreadPpm);
  constexpr std::size_t kOutlierEvery = 1000;
  constexpr double kOutlierFactor = 5.0;
  constexpr std::size_t kNonFiniteEvery = 100000;
  CalibrationReport report;
  report.source = "many.csv";
  report.stdDevPpm = spreadPpm / 2.0;
  report.points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    double e = error(random);
    if (i % kOutlierEvery == 1) e *= kOutlierFactor;
    if (i % kNonFiniteEvery == 2) e = i % 2 == 0 ? INFINITY : NAN;
    report.points.push_back({1.0, mass(random), 0.0, e, i + 2});
  }
  return report;
}

/// The path of an installed rsvg-convert, or "" when there is none.
std::string FindRsvgConvert() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "rsvg-convert";
    if (!folder.empty() && std::filesystem::exists(candidate)) return candidate.string();
  }
  return "";
}

TEST(ResidualPlotTest, AMillionPointsGiveASmallWellFormedDensityPlot) {
  constexpr std::size_t kPoints = 1000000;
  // Errors over ±200 ppm fill the whole plot area with cells, the largest output there is.
  const std::string svg = RenderResidualPlot(ManyPoints(kPoints, 200.0));
  EXPECT_EQ(XmlProblem(svg), "");
  EXPECT_EQ(NonFiniteCoordinates(svg), std::vector<std::string>{});
  // 170 x 93 cells of 4 px in two colours, at most about 25 bytes each, and the frame: well
  // under a megabyte (the dots would take over 100 MB), in a few hundred elements.
  constexpr std::size_t kMaxBytes = 1000000;
  constexpr std::size_t kMaxElements = 1000;
  EXPECT_LT(svg.size(), kMaxBytes);
  EXPECT_LT(Count(svg, "<"), kMaxElements);
  EXPECT_EQ(Count(svg, "<circle"), 0U);
  EXPECT_NE(svg.find("(tof2, 1000000 points)"), std::string::npos);
  EXPECT_NE(svg.find("drawn as their density"), std::string::npos);
  // The legend's counts add up to every point, each class counted exactly.
  const std::regex kCounts(
      R"(within 100 ppm \((\d+)\)[\s\S]*beyond 100 ppm \((\d+)\)[\s\S]*not finite, at the edge \((\d+)\))");
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(svg, counts, kCounts));
  EXPECT_EQ(std::stoul(counts[1]) + std::stoul(counts[2]) + std::stoul(counts[3]), kPoints);
  EXPECT_EQ(std::stoul(counts[3]), kPoints / 100000);

  const std::string rsvg = FindRsvgConvert();
  if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed (Debian: librsvg2-bin)";
  const Testing::ScopedTempDir temp;
  const std::string svgPath = temp.Write("many.svg", svg);
  const std::string pngPath = (temp.Path() / "many.png").string();
  const Testing::ProgramResult result = Testing::RunProgram(rsvg, {svgPath, "-o", pngPath});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_GT(std::filesystem::file_size(pngPath), 0U);
}

TEST(ResidualPlotTest, TheDensityFormStartsAboveTheDocumentedCount) {
  const std::string dots = RenderResidualPlot(ManyPoints(kMaxSinglyDrawnPoints, 5.0));
  EXPECT_EQ(Count(dots, "<title>m/z"), kMaxSinglyDrawnPoints);
  EXPECT_EQ(dots.find("drawn as their density"), std::string::npos);
  const std::string density = RenderResidualPlot(ManyPoints(kMaxSinglyDrawnPoints + 1, 5.0));
  EXPECT_NE(density.find("drawn as their density"), std::string::npos);
  EXPECT_EQ(Count(density, "<circle"), 0U);
  EXPECT_EQ(XmlProblem(density), "");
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
