// Tests of the report's text and JSON forms and of its warnings, on reports built by hand.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/ReportJson.h"
#include "host/ReportText.h"
#include "host/ReportWarnings.h"

namespace Tavix::Host {
namespace {

/// A fitted TOF1 report of three points, with values that need all 17 digits.
CalibrationReport SampleReport() {
  CalibrationReport report;
  report.source = "mix.csv";
  report.model = TimeLawModel::kTOF1;
  report.constants = {100.00000000000001, 1500.0 / 3.0, -2e-7};
  report.fitted = true;
  report.points = {{16402.615543, 118.08625505, 118.08625505 * (1 + 1.25e-6), 1.25, 6},
                   {27025.544626, 322.048122758, 322.048122758 * (1 - 0.5e-6), -0.5, 7},
                   {37524.689458, 622.028960711, 622.028960711, 0.1 + 0.2, 9}};
  report.stdDev = 1.0 / 7.0;
  report.stdDevPpm = 0.9520837;
  report.stdDevPpmUnbiased = 2.0 / 3.0;
  report.degreesOfFreedomUsed = 3;
  report.chain = {"Outer.Checker", "Inner.Function"};
  return report;
}

TEST(ReportFormatTest, JsonHasExactlyTheDocumentedFieldsInOrder) {
  const CalibrationReport report = SampleReport();
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(FormatReportJson(report));
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"model", "constants", "fitted", "points", "stdDev",
                                            "stdDevPpm", "stdDevPpmUnbiased",
                                            "degreesOfFreedomUsed", "chain"}));
  EXPECT_EQ(json["model"], "tof1");
  EXPECT_EQ(json["fitted"], true);
  EXPECT_EQ(json["degreesOfFreedomUsed"], 3);
  EXPECT_TRUE(json["degreesOfFreedomUsed"].is_number_unsigned());
  EXPECT_EQ(json["chain"], (std::vector<std::string>{"Outer.Checker", "Inner.Function"}));
  ASSERT_EQ(json["points"].size(), 3U);
  for (const auto& point : json["points"]) {
    std::vector<std::string> pointKeys;
    for (const auto& item : point.items()) pointKeys.push_back(item.key());
    EXPECT_EQ(pointKeys, (std::vector<std::string>{"raw", "referenceMass", "mass", "errorPpm"}));
  }
}

TEST(ReportFormatTest, JsonNumbersReadBackToTheSameDoubles) {
  const CalibrationReport report = SampleReport();
  const nlohmann::json json = nlohmann::json::parse(FormatReportJson(report));
  EXPECT_EQ(json["constants"].get<std::vector<double>>(), report.constants);
  EXPECT_EQ(json["stdDev"].get<double>(), report.stdDev);
  EXPECT_EQ(json["stdDevPpm"].get<double>(), report.stdDevPpm);
  EXPECT_EQ(json["stdDevPpmUnbiased"].get<double>(), report.stdDevPpmUnbiased);
  for (std::size_t i = 0; i < report.points.size(); ++i) {
    const auto& point = json["points"][i];
    EXPECT_EQ(point["raw"].get<double>(), report.points[i].raw) << i;
    EXPECT_EQ(point["referenceMass"].get<double>(), report.points[i].referenceMass) << i;
    EXPECT_EQ(point["mass"].get<double>(), report.points[i].mass) << i;
    EXPECT_EQ(point["errorPpm"].get<double>(), report.points[i].errorPpm) << i;
  }
}

TEST(ReportFormatTest, TextShowsTableFiguresAndUnits) {
  const std::string text = FormatReportText(SampleReport());
  const char* const kExpected[] = {
      // Header: file, model and its law with units.
      "mix.csv (3 points)", "tof1, t = c1 + c2*sqrt(m) + c3*m", "flight time in ns",
      // Constants in round-trip form with units.
      "c1 = 100.00000000000001 ns", "c2 = 500 ns/Da^0.5", "c3 = -2e-07 ns/Da",
      "fitted by linear least squares",
      // The chain, outermost first.
      "  Outer.Checker\n  Inner.Function\n",
      // Table header, and values with their signs.
      "raw [ns]", "reference m/z [Da]", "calibrated m/z [Da]", "error [ppm]", "16402.6155",
      "118.086255", "+1.250", "-0.500",
      // The sign convention and the three figures with units.
      "(calibrated - reference) / reference * 1e6", "stdDev            = 0.142857 Da",
      "stdDevPpm         = 0.952 ppm", "stdDevPpmUnbiased = 0.667 ppm", "k = 3"};
  for (const char* expected : kExpected) {
    EXPECT_NE(text.find(expected), std::string::npos) << "missing '" << expected << "' in\n"
                                                      << text;
  }
  EXPECT_LT(text.find("Outer.Checker"), text.find("Inner.Function"));
}

TEST(ReportFormatTest, TextMarksAnUnavailableUnbiasedDeviation) {
  CalibrationReport report = SampleReport();
  report.stdDevPpmUnbiased = kUnbiasedDeviationUnavailable;
  EXPECT_NE(FormatReportText(report).find("stdDevPpmUnbiased = -1 (cannot be formed)"),
            std::string::npos);
}

TEST(ReportWarningsTest, WarnsOfMissingFreedomUnavailableFiguresAndLargeErrors) {
  struct TestCase {
    const char* what;                   // the situation
    std::size_t points;                 // points kept of the sample report (from the start)
    std::uint32_t used;                 // degrees of freedom used
    double unbiased;                    // stdDevPpmUnbiased
    double firstError;                  // error of the first point, ppm
    std::vector<std::string> expected;  // substrings, one per warning, in order
  };
  const TestCase kCases[] = {
      {"a clean report", 3, 0, 0.5, 1.25, {}},
      // The limit itself is no warning; just beyond it, in either sign, is.
      {"error at the limit", 3, 0, 0.5, 100.0, {}},
      {"error beyond the limit", 3, 0, 0.5, 100.001, {"mix.csv:6: the point at m/z 118.08625505"}},
      {"negative error beyond the limit", 3, 0, 0.5, -250.0, {"off by -250.0 ppm"}},
      // As many constants fitted as points: nothing is left, and the figure is -1.
      {"no freedom left",
       3,
       3,
       -1.0,
       1.25,
       {"no degree of freedom left (3 points, 3 constants fitted)",
        "cannot be formed (reported as -1): no degree of freedom is left"}},
      // Enough freedom, but the gamma correction failed (as it does from 344 points on).
      {"gamma out of range", 3, 1, -1.0, 1.25, {"gamma-function correction is out of range"}},
  };
  for (const TestCase& test : kCases) {
    CalibrationReport report = SampleReport();
    report.points.resize(test.points);
    report.degreesOfFreedomUsed = test.used;
    report.stdDevPpmUnbiased = test.unbiased;
    report.points[0].errorPpm = test.firstError;
    const std::vector<std::string> warnings = CollectWarnings(report);
    ASSERT_EQ(warnings.size(), test.expected.size()) << test.what;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_NE(warnings[i].find(test.expected[i]), std::string::npos)
          << test.what << ": " << warnings[i];
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
