// Tests of the plot axes and of the residual plot's content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/plot/PlotAxis.h"
#include "host/plot/PlotStyle.h"
#include "host/report/ResidualPlot.h"
#include "host/report/ResidualPoints.h"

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

/// One start tag of an SVG document: its name and attributes.
struct SvgElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
};

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == ':';
}

/// Reads `svg` as well-formed XML as this writer produces it: every element closed in order,
/// attribute values quoted, no raw '<' or '>' and no stray '&' in text. Without regular
/// expressions, which recurse per character on a long path. Sets `problem` to what is wrong.
std::vector<SvgElement> ReadSvg(const std::string& svg, std::string& problem) {
  std::vector<SvgElement> elements;
  std::vector<std::string> open;
  std::size_t at = svg.rfind("<?xml", 0) == 0 ? svg.find("?>") + 2 : 0;
  const auto fail = [&](const std::string& what) {
    problem = what + " at byte " + std::to_string(at);
    return elements;
  };
  while (at < svg.size()) {
    if (svg[at] == '>') return fail("raw '>' in text");
    if (svg[at] == '&') {
      bool known = false;
      for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
        known = known || svg.compare(at, std::string(entity).size(), entity) == 0;
      }
      if (!known) return fail("stray '&'");
    }
    if (svg[at] != '<') {
      ++at;
      continue;
    }
    ++at;
    const bool closing = at < svg.size() && svg[at] == '/';
    if (closing) ++at;
    SvgElement element;
    while (at < svg.size() && IsNameCharacter(svg[at])) element.name += svg[at++];
    if (element.name.empty()) return fail("tag without a name");
    if (closing) {
      if (at >= svg.size() || svg[at] != '>') return fail("malformed end tag");
      if (open.empty() || open.back() != element.name) return fail("mismatched </" + element.name);
      open.pop_back();
      ++at;
      continue;
    }
    while (at < svg.size() && svg[at] == ' ') {
      ++at;
      std::string name;
      while (at < svg.size() && IsNameCharacter(svg[at])) name += svg[at++];
      if (name.empty() || svg.compare(at, 2, "=\"") != 0) return fail("malformed attribute");
      at += 2;
      const std::size_t close = svg.find('"', at);
      if (close == std::string::npos) return fail("unclosed attribute");
      const std::string value = svg.substr(at, close - at);
      if (value.find('<') != std::string::npos) return fail("'<' in an attribute");
      element.attributes.emplace_back(name, value);
      at = close + 1;
    }
    const bool empty = svg.compare(at, 2, "/>") == 0;
    if (!empty && (at >= svg.size() || svg[at] != '>')) return fail("malformed tag");
    at += empty ? 2 : 1;
    if (!empty) open.push_back(element.name);
    elements.push_back(std::move(element));
  }
  if (!open.empty()) problem = "unclosed <" + open.back();
  return elements;
}

std::string XmlProblem(const std::string& svg) {
  std::string problem;
  ReadSvg(svg, problem);
  return problem;
}

/// Every coordinate, length and path number of `svg` that does not read as a finite number,
/// and every letter in path data that is no path command (as in "inf" or "nan").
std::vector<std::string> NonFiniteCoordinates(const std::string& svg) {
  static const std::string kNumeric[] = {"x",  "y",  "cx", "cy",    "r",     "x1",
                                         "y1", "x2", "y2", "width", "height"};
  static const std::string kPathCommands = "MmLlHhVvZzCcSsQqTtAa";
  std::string problem;
  std::vector<std::string> bad;
  for (const SvgElement& element : ReadSvg(svg, problem)) {
    for (const auto& [name, value] : element.attributes) {
      if (name == "d") {
        const char* text = value.c_str();
        while (*text != '\0') {
          if (std::isalpha(static_cast<unsigned char>(*text)) != 0) {
            if (kPathCommands.find(*text) == std::string::npos) bad.push_back("d: " + value);
            ++text;
          } else if (*text == ' ' || *text == ',') {
            ++text;
          } else {
            char* end = nullptr;
            const double number = std::strtod(text, &end);
            if (end == text || !std::isfinite(number)) {
              bad.push_back("d: " + value.substr(0, 40));
              break;
            }
            text = end;
          }
        }
      } else if (std::find(std::begin(kNumeric), std::end(kNumeric), name) != std::end(kNumeric) &&
                 value != "100%") {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        if (*end != '\0' || !std::isfinite(number)) bad.push_back(name + "=" + value);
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
constexpr int kPlotTop = 60;
constexpr int kPlotBottom = 430;

TEST(ResidualPlotTest, NonFiniteErrorsAreMarkedOnTheEdgeNeverAtANonFiniteCoordinate) {
  struct TestCase {
    const char* what;
    double error;        // of the third point; the others are within a few ppm
    double stdDevPpm;    // the band
    int edge;            // the y of the marker's tip: the top or the bottom edge
    const char* shape;   // the marker's first step from its tip
    const char* legend;  // the legend's row for it
  };
  const TestCase kCases[] = {
      // Triangles with their base inside the plot; a diamond hanging from the top edge.
      {"+inf", INFINITY, INFINITY, kPlotTop, "l5 9", "not finite, at the edge (1)"},
      {"-inf", -INFINITY, INFINITY, kPlotBottom, "l5 -9", "not finite, at the edge (1)"},
      {"NaN", NAN, NAN, kPlotTop, "l5 5", "not finite, at the edge (1)"},
      // A finite error too large for any axis is drawn like an infinite one.
      {"1e308", 1e308, 1.0, kPlotTop, "l5 9", "off the scale, at the edge (1)"},
      {"-1e308", -1e308, 1.0, kPlotBottom, "l5 -9", "off the scale, at the edge (1)"},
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
    const std::string marker =
        "<path d=\"M430 " + std::to_string(test.edge) + std::string(test.shape);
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
    EXPECT_EQ(svg.find(std::string("fill=\"") + kPointColour) != std::string::npos, anyWithin)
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
  for (std::size_t i = 0; i < count; ++i) {
    double e = error(random);
    if (i % kOutlierEvery == 1) e *= kOutlierFactor;
    if (i % kNonFiniteEvery == 2) e = i % 2 == 0 ? INFINITY : NAN;
    report.points.push_back({1.0, mass(random), 0.0, e, i + 2});
  }
  return report;
}

/// The count in the legend's row "<label> (<count>)"; 0 when the row is missing.
std::size_t LegendCount(const std::string& svg, const std::string& label) {
  const std::size_t at = svg.find(label + " (");
  return at == std::string::npos ? 0 : std::stoul(svg.substr(at + label.size() + 2));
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
  const std::size_t within = LegendCount(svg, "within 100 ppm");
  const std::size_t beyond = LegendCount(svg, "beyond 100 ppm");
  const std::size_t notFinite = LegendCount(svg, "not finite, at the edge");
  EXPECT_EQ(within + beyond + notFinite, kPoints);
  EXPECT_EQ(notFinite, kPoints / 100000);
  EXPECT_GT(beyond, 0U);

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

// In the density form an edge marker stands for every point of its column; its tooltip counts
// the others in the right number.
TEST(ResidualPlotTest, AnEdgeMarkerCountsTheOtherPointsItStandsFor) {
  struct TestCase {
    std::size_t infinite;  // points of +inf error at one m/z
    const char* tooltip;   // the marker's tooltip
  };
  const TestCase kCases[] = {
      {2, "m/z 1500.5: +inf ppm and 1 more point here"},
      {3, "m/z 1500.5: +inf ppm and 2 more points here"},
  };
  for (const TestCase& test : kCases) {
    CalibrationReport report = ManyPoints(kMaxSinglyDrawnPoints + 1, 5.0);
    for (std::size_t i = 0; i < test.infinite; ++i) {
      report.points.push_back({1.0, 1500.5, 0.0, INFINITY, report.points.size() + 2});
    }
    const std::string svg = RenderResidualPlot(report);
    EXPECT_NE(svg.find("<title>" + std::string(test.tooltip) + "</title>"), std::string::npos)
        << test.tooltip;
  }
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
