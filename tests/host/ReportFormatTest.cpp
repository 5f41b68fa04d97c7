// Tests of the report's text and JSON forms and of its warnings, on reports built by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/report/ReportJson.h"
#include "host/report/ReportText.h"
#include "host/report/ReportWarnings.h"
#include "host/text/NumberText.h"
#include "host/text/ReportLayout.h"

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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// The lines of the points table of a report's text, its title row first.
std::vector<std::string> TableLines(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> table;
  bool inTable = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Points (", 0) == 0) {
      inTable = true;
    } else if (inTable && line.empty()) {
      break;
    } else if (inTable) {
      table.push_back(line);
    }
  }
  return table;
}

/// Positions where the non-space runs of `line` start and end.
std::vector<std::pair<std::size_t, std::size_t>> Tokens(const std::string& line) {
  std::vector<std::pair<std::size_t, std::size_t>> tokens;
  for (std::size_t i = line.find_first_not_of(' '); i != std::string::npos;) {
    const std::size_t end = std::min(line.find(' ', i), line.size());
    tokens.emplace_back(i, end);
    i = line.find_first_not_of(' ', end);
  }
  return tokens;
}

/// The report as the JSON library prints the whole object built in memory: the reference for
/// the layout of the report's own writer, which writes the same as it goes.
std::string LibraryDump(const CalibrationReport& report) {
  nlohmann::ordered_json points = nlohmann::ordered_json::array();
  for (const PointResult& point : report.points) {
    points.push_back({{"raw", point.raw},
                      {"referenceMass", point.referenceMass},
                      {"mass", point.mass},
                      {"errorPpm", point.errorPpm}});
  }
  nlohmann::ordered_json object;
  object["model"] = ModelName(report.model);
  object["constants"] = report.constants;
  object["fitted"] = report.fitted;
  object["points"] = std::move(points);
  object["stdDev"] = report.stdDev;
  object["stdDevPpm"] = report.stdDevPpm;
  object["stdDevPpmUnbiased"] = report.stdDevPpmUnbiased;
  object["degreesOfFreedomUsed"] = report.degreesOfFreedomUsed;
  object["chain"] = report.chain;
  return object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

/// A JSON text cut at its numbers: the runs of text between them, and their values. Two texts
/// with the same runs and values differ only in how their numbers are spelt.
struct NumbersAndRest {
  std::vector<std::string> rest;
  std::vector<double> numbers;
};
NumbersAndRest SplitAtNumbers(const std::string& text) {
  static const std::regex kNumber(R"(-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
  NumbersAndRest split;
  std::size_t from = 0;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), kNumber);
       match != std::sregex_iterator(); ++match) {
    const auto position = static_cast<std::size_t>(match->position());
    split.rest.push_back(text.substr(from, position - from));
    split.numbers.push_back(std::strtod(match->str().c_str(), nullptr));
    from = position + static_cast<std::size_t>(match->length());
  }
  split.rest.push_back(text.substr(from));
  return split;
}

// The report's writer lays the object out as the library's indented dump does and writes the same
// values; only the spelling of numbers may differ (shortest form from to_chars, "100" for the
// library's "100.0").
TEST(ReportFormatTest, JsonIsLaidOutAsTheLibrarysDumpWithTheSameValues) {
  struct TestCase {
    const char* what;                              // the situation
    std::function<void(CalibrationReport&)> edit;  // applied to the sample report
  };
  const TestCase kCases[] = {
      {"the sample report", [](CalibrationReport&) {}},
      // Integers, exponents from 1e-5 and from 1e15 on, both zeros, the smallest subnormal, the
      // largest double.
      {"numbers of every form",
       [](CalibrationReport& report) {
         report.constants = {100.0, -0.0, 0.0, 1e-5, 1e15, 1e16};
         report.points[0] = {std::numeric_limits<double>::denorm_min(), 123456789012345678.0,
                             std::numeric_limits<double>::max(), -1e-300, 6};
         report.stdDevPpmUnbiased = -1.0;
         report.degreesOfFreedomUsed = 4294967295U;
       }},
      // Empty arrays close on their own line; strings are escaped, and bytes that are no UTF-8
      // replaced.
      {"empty arrays",
       [](CalibrationReport& report) {
         report.points.clear();
         report.chain.clear();
       }},
      {"names to escape",
       [](CalibrationReport& report) {
         report.chain = {"quote \" backslash \\ tab \t", "caf\xC3\xA9", "bad \xFF byte"};
       }},
  };
  for (const TestCase& test : kCases) {
    CalibrationReport report = SampleReport();
    test.edit(report);
    const NumbersAndRest written = SplitAtNumbers(FormatReportJson(report));
    const NumbersAndRest library = SplitAtNumbers(LibraryDump(report));
    EXPECT_EQ(written.rest, library.rest) << test.what;
    ASSERT_EQ(written.numbers.size(), library.numbers.size()) << test.what;
    for (std::size_t i = 0; i < written.numbers.size(); ++i) {
      EXPECT_EQ(written.numbers[i], library.numbers[i]) << test.what << ", number " << i;
      EXPECT_EQ(std::signbit(written.numbers[i]), std::signbit(library.numbers[i]))
          << test.what << ", number " << i;
    }
  }
}

// Where the library wrote null, the report writes documented strings, which keep the sign.
TEST(ReportFormatTest, JsonWritesFiguresThatAreNotFiniteAsStrings) {
  CalibrationReport report = SampleReport();
  report.points.errorsPpm[0] = kInfinity;
  report.points.errorsPpm[1] = -kInfinity;
  report.points.masses[2] = kNaN;
  report.stdDev = kInfinity;
  report.stdDevPpm = kNaN;
  const nlohmann::json json = nlohmann::json::parse(FormatReportJson(report));
  EXPECT_EQ(json["points"][0]["errorPpm"], "Infinity");
  EXPECT_EQ(json["points"][1]["errorPpm"], "-Infinity");
  EXPECT_EQ(json["points"][2]["mass"], "NaN");
  EXPECT_EQ(json["stdDev"], "Infinity");
  EXPECT_EQ(json["stdDevPpm"], "NaN");
  // The finite numbers around them stay numbers.
  EXPECT_EQ(json["points"][2]["errorPpm"].get<double>(), report.points[2].errorPpm);
  EXPECT_EQ(json["stdDevPpmUnbiased"].get<double>(), report.stdDevPpmUnbiased);
}

TEST(ReportFormatTest, TextMarksFiguresThatAreNotFiniteAndSaysWhatTheMarksMean) {
  const std::string kNote =
      "Not finite: (+inf), (-inf) and (nan) above stand for figures that are not finite numbers.";
  EXPECT_EQ(FormatReportText(SampleReport()).find("Not finite"), std::string::npos);

  CalibrationReport report = SampleReport();
  report.points.errorsPpm[0] = kInfinity;
  report.points.errorsPpm[1] = -kInfinity;
  report.points.masses[2] = kNaN;
  const std::string text = FormatReportText(report);
  const std::vector<std::string> lines = TableLines(text);
  ASSERT_EQ(lines.size(), 4U) << text;
  // In the error column, whose positive numbers carry a '+', the marker takes none.
  EXPECT_EQ(lines[1].substr(lines[1].size() - 7), " (+inf)") << lines[1];
  EXPECT_EQ(lines[2].substr(lines[2].size() - 7), " (-inf)") << lines[2];
  EXPECT_NE(lines[3].find(" (nan) "), std::string::npos) << lines[3];
  // Nowhere is an infinity or a NaN written as a bare word.
  const std::string unmarked = std::regex_replace(text, std::regex(R"(\((\+inf|-inf|nan)\))"), "");
  EXPECT_EQ(unmarked.find("inf"), std::string::npos) << unmarked;
  EXPECT_EQ(unmarked.find("nan"), std::string::npos) << unmarked;
  EXPECT_NE(text.find(kNote), std::string::npos) << text;

  // The deviation figures alone are marked too.
  report = SampleReport();
  report.stdDev = kInfinity;
  report.stdDevPpm = kInfinity;
  report.stdDevPpmUnbiased = kNaN;
  const std::string figures = FormatReportText(report);
  EXPECT_NE(figures.find("stdDev            = (+inf) Da\n"), std::string::npos) << figures;
  EXPECT_NE(figures.find("stdDevPpm         = (+inf) ppm\n"), std::string::npos) << figures;
  EXPECT_NE(figures.find("stdDevPpmUnbiased = (nan) ppm"), std::string::npos) << figures;
  EXPECT_NE(figures.find(kNote), std::string::npos) << figures;
}

/// A report of `count` points whose values differ from point to point, so that a row out of
/// place, missing or repeated shows.
CalibrationReport LargeReport(std::size_t count) {
  CalibrationReport report = SampleReport();
  report.points.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i);
    report.points.push_back(
        {1000.0 + x * 0.25, 100.0 + x * 1e-3, 100.0 + x * 1.1e-3, x * 1e-3 - 5.0, i + 2});
  }
  return report;
}

// Long reports are formatted in chunks on several threads: rows and point objects still come
// one per point, in the points' order.
TEST(ReportFormatTest, LongReportsListEveryPointOnceInOrder) {
  constexpr std::size_t kPoints = 50000;  // above the size from which threads format
  const CalibrationReport report = LargeReport(kPoints);

  const std::vector<std::string> lines = TableLines(FormatReportText(report));
  ASSERT_EQ(lines.size(), kPoints + 1);
  for (std::size_t i = 0; i < kPoints; ++i) {
    const PointResult& point = report.points[i];
    const std::string& line = lines[i + 1];
    const std::size_t raw = line.find(" " + FormatFixed(point.raw, 4) + " ");
    const std::size_t reference = line.find(" " + FormatFixed(point.referenceMass, 6) + " ");
    ASSERT_TRUE(raw != std::string::npos && reference != std::string::npos && raw < reference)
        << "row " << i << ": " << line;
  }

  const nlohmann::json json = nlohmann::json::parse(FormatReportJson(report));
  ASSERT_EQ(json["points"].size(), kPoints);
  for (std::size_t i = 0; i < kPoints; ++i) {
    const auto& point = json["points"][i];
    ASSERT_EQ(point["raw"].get<double>(), report.points[i].raw) << i;
    ASSERT_EQ(point["errorPpm"].get<double>(), report.points[i].errorPpm) << i;
  }
}

// Every column is right-aligned and exactly as wide as its widest cell, title included, whatever
// the values: the widths are worked out without formatting every cell.
TEST(ReportFormatTest, TextTableColumnsAreAsWideAsTheirWidestCell) {
  struct TestCase {
    const char* what;   // the situation
    PointTable points;  // raw, reference, mass, error; the line is not shown
  };
  // Titles are 8, 18, 19 and 11 characters wide: the values below make cells wider than them.
  const TestCase kCases[] = {
      {"the sample points", SampleReport().points},
      // Rounding that carries into a new digit widens a column past the larger unrounded value.
      {"a carry into a new digit",
       {{99999999.99996, 1.0, 1.0, 1.0, 1}, {99999999.9, 1.0, 1.0, 1.0, 2}}},
      // The widest error is negative, then positive with its '+'.
      {"a negative widest error", {{1.0, 1.0, 1.0, -123456789.4, 1}, {1.0, 1.0, 1.0, 5.0, 2}}},
      {"a positive widest error", {{1.0, 1.0, 1.0, 123456789.4, 1}, {1.0, 1.0, 1.0, -5.0, 2}}},
      // Texts that are not the fixed form: scientific notation, wider than the fixed forms in its
      // column or narrower than the fixed form of a smaller magnitude, and nan and inf.
      {"a scientific form wider than the fixed ones",
       {{-3e20, 1.0, 1.0, kNaN, 1}, {1.0, 1.0, 1.0, kInfinity, 2}}},
      {"a scientific form narrower than a fixed one",
       {{2e15, 1.0, 1.0, 1.0, 1}, {999999999999999.9, 1.0, 1.0, 1.0, 2}}},
      {"nan and inf only", {{kNaN, -kInfinity, kInfinity, kNaN, 1}}},
  };
  for (const TestCase& test : kCases) {
    CalibrationReport report = SampleReport();
    report.points = test.points;
    const std::vector<std::string> lines = TableLines(FormatReportText(report));
    ASSERT_EQ(lines.size(), test.points.size() + 1) << test.what;
    // Cells end at the same column on every line (titles hold spaces, so only their ends count).
    const auto titleTokens = Tokens(lines[0]);
    std::vector<std::size_t> ends;
    for (const auto& token : Tokens(lines[1])) ends.push_back(token.second);
    ASSERT_EQ(ends.size(), 4U) << test.what << ": " << lines[1];
    std::vector<std::size_t> starts(ends.size(), std::string::npos);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const auto tokens = Tokens(lines[i]);
      ASSERT_EQ(tokens.size(), ends.size()) << test.what << ": " << lines[i];
      for (std::size_t c = 0; c < tokens.size(); ++c) {
        EXPECT_EQ(tokens[c].second, ends[c]) << test.what << ", column " << c << ": " << lines[i];
        starts[c] = std::min(starts[c], tokens[c].first);
      }
      EXPECT_EQ(lines[i].size(), lines[0].size()) << test.what << ": " << lines[i];
    }
    EXPECT_EQ(titleTokens.back().second, ends.back()) << test.what;
    // The widest cell of each column, or its title, starts right after the gap before it.
    const std::string titles[] = {"raw [ns]", "reference m/z [Da]", "calibrated m/z [Da]",
                                  "error [ppm]"};
    const std::size_t kGapBeforeFirst = 2;
    const std::size_t kGapBetween = 3;
    for (std::size_t c = 0; c < ends.size(); ++c) {
      const std::size_t columnStart = c == 0 ? kGapBeforeFirst : ends[c - 1] + kGapBetween;
      const std::size_t titleStart = lines[0].find(titles[c]);
      ASSERT_NE(titleStart, std::string::npos) << test.what;
      EXPECT_EQ(titleStart + titles[c].size(), ends[c]) << test.what << ", column " << c;
      EXPECT_EQ(std::min(starts[c], titleStart), columnStart)
          << test.what << ", column " << c << " is wider than its widest cell:\n"
          << lines[0] << "\n"
          << lines[1];
    }
  }
}

TEST(ReportFormatTest, EveryTableCellIsTheFixedFormOfItsValue) {
  // Rows of usual values are written in place; rows with a value past what is sure to fit
  // before its cell's end (not finite, scientific, or larger than the first column leaves room
  // for) are written cell by cell. Both kinds, next to each other, and signs, carries, negative
  // zero and errors that round to zero.
  const PointTable points = {
      {15102.0228056, 100.0, 100.000304, 3.04, 1},
      {99999.99996, 2999.9999995, -0.0, -0.0004, 2},
      {1e20, 1.0, 1.0, 1.0, 3},
      {0.00004, 1e-300, 123456789012.5, 0.0004, 4},
      {kNaN, 1.0, -kInfinity, 123456789.4, 5},
      {-15102.0228, 0.5, 99.9999995, -2.0005, 6},
      {999999999999999.9, 3.0, 1.0, -1e14, 7},
      {42.0, 42.0, 42.0, 42.0, 8},
  };
  CalibrationReport report = SampleReport();
  report.points = points;
  const std::vector<std::string> lines = TableLines(FormatReportText(report));
  ASSERT_EQ(lines.size(), points.size() + 1);
  const int decimals[] = {kRawDecimals, kMassDecimals, kMassDecimals, kPpmDecimals};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PointResult point = points[i];
    const double values[] = {point.raw, point.referenceMass, point.mass, point.errorPpm};
    const auto tokens = Tokens(lines[i + 1]);
    ASSERT_EQ(tokens.size(), 4U) << lines[i + 1];
    for (std::size_t c = 0; c < 4; ++c) {
      const bool plus = c == 3 && values[c] > 0.0 && std::isfinite(values[c]);
      const std::string expected = (plus ? "+" : "") + FormatFixed(values[c], decimals[c]);
      EXPECT_EQ(lines[i + 1].substr(tokens[c].first, tokens[c].second - tokens[c].first), expected)
          << "row " << i << ", column " << c << ": " << lines[i + 1];
    }
  }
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
    report.points.errorsPpm[0] = test.firstError;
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
