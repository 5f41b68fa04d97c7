// End-to-end tests of the built tavix-calib program with the real modules: the sample report
// against an independent computation, the JSON report, the fit, the chain, and every class of
// bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Tavix/CCO/ClassIds.h"
#include "Tavix/QMF/QMF.h"
#include "host/HostTestSupport.h"
#include "host/ReferenceCalibration.h"
#include "support/ModulePaths.h"

namespace Tavix::Host {
namespace {

using Testing::ProgramResult;
using Testing::ReadWholeFile;
using Testing::ScopedTempDir;

constexpr const char* kProgram = TAVIX_CALIB_PROGRAM;
const std::string kSamplePath = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix.csv";

// Tolerances of the comparison with the independent computation. The two fits (Householder QR
// in double, normal equations in long double) differ by rounding only: the scaled TOF2 system's
// condition number is below 2e3, so flight times up to 8e4 ns move by at most about
// 2e3 * 1.1e-16 * 8e4 ns = 2e-8 ns (measured: below 2e-9 ns). That moves masses and ppm errors
// by a few 1e-15 relative; the chain inverts the law by Newton's method in double, the test by
// bisection in long double, which adds a few 1e-16. Each bound below is the analytic one with
// room to spare, and still far below anything a report shows.
/// Calibrated masses, relative (measured: below 4e-16).
constexpr double kMassRelativeTolerance = 1e-13;
/// ppm errors, absolute, on errors of about 1 ppm (measured: below 2e-9 ppm).
constexpr double kPpmTolerance = 1e-7;
/// The three figures, relative (measured: below 1e-10).
constexpr double kFigureRelativeTolerance = 1e-8;
/// Constants, by their contribution to the flight time at the highest mass (measured: below
/// 2e-9 ns).
constexpr double kTimeToleranceNs = 1e-7;

ProgramResult RunCalib(const std::vector<std::string>& arguments) {
  return Testing::RunProgram(kProgram, arguments);
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += argument + " ";
  return text;
}

/// The points of a points file, read by the test's own means (not the host's parser).
struct FilePoints {
  std::vector<double> raws;
  std::vector<double> references;
};
FilePoints ReadPointsIndependently(const std::string& path) {
  FilePoints points;
  std::ifstream file(path);
  std::string line;
  bool header = true;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (header) {
      header = false;
      continue;
    }
    std::istringstream fields(line);
    fields.imbue(std::locale::classic());
    double raw = 0.0;
    double reference = 0.0;
    char comma = 0;
    fields >> raw >> comma >> reference;
    points.raws.push_back(raw);
    points.references.push_back(reference);
  }
  return points;
}

/// A points file of these times and masses, each to 17 significant digits (exact round trip).
std::string PointsText(const std::vector<double>& times, const std::vector<double>& masses) {
  std::string text = "raw,reference\n";
  for (std::size_t i = 0; i < times.size(); ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "%.17g,%.17g\n", times[i], masses[i]);
    text += line;
  }
  return text;
}

std::vector<double> TimesOfLaw(const std::vector<double>& constants,
                               const std::vector<double>& masses) {
  std::vector<double> times;
  for (const double mass : masses) {
    times.push_back(static_cast<double>(Testing::ReferenceTime(constants, mass)));
  }
  return times;
}

/// A points file of the law `constants` at `masses`.
std::string NoiseFreePointsText(const std::vector<double>& constants,
                                const std::vector<double>& masses) {
  return PointsText(TimesOfLaw(constants, masses), masses);
}

void ExpectSameContribution(const std::vector<double>& actual, const std::vector<double>& expected,
                            double largestMass) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t j = 0; j < actual.size(); ++j) {
    const double term = std::pow(largestMass, static_cast<double>(j) / 2.0);
    EXPECT_NEAR(actual[j] * term, expected[j] * term, kTimeToleranceNs)
        << "c" << j + 1 << " = " << actual[j] << ", expected " << expected[j];
  }
}

TEST(EndToEndTest, SampleReportMatchesAnIndependentFitAndTheFormulas) {
  const ProgramResult result =
      RunCalib({"report", "--points", kSamplePath, "--model", "tof2", "--fit", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const nlohmann::json json = nlohmann::json::parse(result.out);

  const FilePoints points = ReadPointsIndependently(kSamplePath);
  ASSERT_EQ(points.raws.size(), Testing::kTuningMixMasses.size());
  EXPECT_EQ(points.references, Testing::kTuningMixMasses);
  const std::vector<double> constants = Testing::ReferenceFit(points.raws, points.references, 5);
  ExpectSameContribution(json["constants"].get<std::vector<double>>(), constants,
                         points.references.back());

  ASSERT_EQ(json["points"].size(), points.raws.size());
  std::vector<long double> masses;
  for (std::size_t i = 0; i < points.raws.size(); ++i) {
    const long double mass = Testing::ReferenceMass(constants, points.raws[i]);
    masses.push_back(mass);
    const double errorPpm =
        static_cast<double>((mass - points.references[i]) / points.references[i] * 1e6L);
    const auto& point = json["points"][i];
    EXPECT_EQ(point["raw"].get<double>(), points.raws[i]) << i;
    EXPECT_EQ(point["referenceMass"].get<double>(), points.references[i]) << i;
    EXPECT_NEAR(point["mass"].get<double>(), static_cast<double>(mass),
                static_cast<double>(mass) * kMassRelativeTolerance)
        << i;
    EXPECT_NEAR(point["errorPpm"].get<double>(), errorPpm, kPpmTolerance) << i;
  }
  const Testing::ReferenceFigures figures =
      Testing::ComputeReferenceFigures(masses, points.references, 5);
  EXPECT_NEAR(json["stdDev"].get<double>(), figures.stdDev,
              figures.stdDev * kFigureRelativeTolerance);
  EXPECT_NEAR(json["stdDevPpm"].get<double>(), figures.stdDevPpm,
              figures.stdDevPpm * kFigureRelativeTolerance);
  EXPECT_NEAR(json["stdDevPpmUnbiased"].get<double>(), figures.stdDevPpmUnbiased,
              figures.stdDevPpmUnbiased * kFigureRelativeTolerance);
  // The sample's noise is about 1 ppm in mass: the figures must say so.
  EXPECT_GT(figures.stdDevPpm, 0.2);
  EXPECT_LT(figures.stdDevPpm, 3.0);

  EXPECT_EQ(json["model"], "tof2");
  EXPECT_EQ(json["fitted"], true);
  EXPECT_EQ(json["degreesOfFreedomUsed"], 5);
  ASSERT_EQ(json["chain"].size(), 1U);
}

TEST(EndToEndTest, TextReportShowsTheFiguresOfTheJsonReport) {
  const std::vector<std::string> base{"report", "--points", kSamplePath, "--fit"};
  std::vector<std::string> withJson = base;
  withJson.push_back("--json");
  const ProgramResult text = RunCalib(base);
  const ProgramResult json = RunCalib(withJson);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json object = nlohmann::json::parse(json.out);
  struct TestCase {
    const char* pattern;  // where the text shows the figure
    const char* field;    // the JSON field
    double resolution;    // half a unit of the last printed digit
  };
  const TestCase kCases[] = {
      {"stdDev += ([0-9.]+) Da", "stdDev", 0.5e-6},
      {"stdDevPpm += ([0-9.]+) ppm", "stdDevPpm", 0.5e-3},
      {"stdDevPpmUnbiased = ([0-9.]+) ppm", "stdDevPpmUnbiased", 0.5e-3},
  };
  for (const TestCase& test : kCases) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text.out, match, std::regex(test.pattern)))
        << test.pattern << " in\n"
        << text.out;
    EXPECT_NEAR(std::stod(match[1]), object[test.field].get<double>(), test.resolution)
        << test.field;
  }
  // One table row per point, with the point's error and its sign.
  for (const auto& point : object["points"]) {
    char error[32];
    std::snprintf(error, sizeof error, "%+.3f", point["errorPpm"].get<double>());
    EXPECT_NE(text.out.find(error), std::string::npos) << error << " in\n" << text.out;
  }
}

TEST(EndToEndTest, FitRecoversTheConstantsOfNoiseFreePoints) {
  const ScopedTempDir temp;
  struct TestCase {
    const char* model;
    std::vector<double> constants;  // the law the points are made with
  };
  const TestCase kCases[] = {
      {"tof2", Testing::kSampleConstants},
      {"tof1", {Testing::kSampleConstants.begin(), Testing::kSampleConstants.begin() + 3}},
  };
  for (const TestCase& test : kCases) {
    const std::string path =
        temp.Write(std::string(test.model) + ".csv",
                   NoiseFreePointsText(test.constants, Testing::kTuningMixMasses));
    const ProgramResult result =
        RunCalib({"report", "--points", path, "--model", test.model, "--fit", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    ExpectSameContribution(json["constants"].get<std::vector<double>>(), test.constants,
                           Testing::kTuningMixMasses.back());
    EXPECT_EQ(json["degreesOfFreedomUsed"], test.constants.size());
    // Exact points leave only rounding: far below the sample's ppm-level errors.
    constexpr double kNoiseFreePpm = 1e-6;
    EXPECT_LT(json["stdDevPpm"].get<double>(), kNoiseFreePpm) << test.model;
    for (const auto& point : json["points"]) {
      EXPECT_LT(std::fabs(point["errorPpm"].get<double>()), kNoiseFreePpm) << test.model;
    }
  }
}

TEST(EndToEndTest, GivenConstantsAreUsedUnchangedWithoutDegreesOfFreedom) {
  const ProgramResult result = RunCalib(
      {"report", "--points", kSamplePath, "--constants", "100,1500,0.02,0.0001,-2e-07", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const nlohmann::json json = nlohmann::json::parse(result.out);
  EXPECT_EQ(json["constants"].get<std::vector<double>>(), Testing::kSampleConstants);
  EXPECT_EQ(json["fitted"], false);
  EXPECT_EQ(json["degreesOfFreedomUsed"], 0);

  // With k = 0 the unbiased figure is the ppm deviation with divisor n instead of n - 1, times
  // the bias correction 1/c4(n).
  const FilePoints points = ReadPointsIndependently(kSamplePath);
  std::vector<long double> masses;
  for (const double raw : points.raws) {
    masses.push_back(Testing::ReferenceMass(Testing::kSampleConstants, raw));
  }
  const Testing::ReferenceFigures figures =
      Testing::ComputeReferenceFigures(masses, points.references, 0);
  EXPECT_NEAR(json["stdDevPpm"].get<double>(), figures.stdDevPpm,
              figures.stdDevPpm * kFigureRelativeTolerance);
  EXPECT_NEAR(json["stdDevPpmUnbiased"].get<double>(), figures.stdDevPpmUnbiased,
              figures.stdDevPpmUnbiased * kFigureRelativeTolerance);
}

// A reference m/z of 5e-324 is a valid positive number, but the error against it overflows to
// +inf ppm, and so does the ppm deviation. The program says so in both forms, exits 0, and never
// prints the figure as if it were a number.
TEST(EndToEndTest, FiguresThatAreNotFiniteAreMarkedInTextAndJson) {
  const ScopedTempDir temp;
  const std::string path = temp.Write("tiny.csv",
                                      "raw,reference\n"
                                      "16402.615543,118.08625505\n"
                                      "27025.544626,322.048122758\n"
                                      "100.5,5e-324\n");
  const std::vector<std::string> arguments{"report", "--points",    path,           "--model",
                                           "tof1",   "--constants", "100,1500,0.02"};

  const ProgramResult text = RunCalib(arguments);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::size_t cell = text.out.find(" 100.5000 ");
  ASSERT_NE(cell, std::string::npos) << text.out;
  const std::size_t row = text.out.rfind('\n', cell) + 1;
  const std::string line = text.out.substr(row, text.out.find('\n', cell) - row);
  EXPECT_EQ(line.substr(line.size() - 7), " (+inf)") << line;
  EXPECT_NE(text.out.find("stdDevPpm         = (+inf) ppm"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nNot finite: (+inf), (-inf) and (nan) above stand for figures"),
            std::string::npos)
      << text.out;
  const std::string unmarked =
      std::regex_replace(text.out, std::regex(R"(\((\+inf|-inf|nan)\))"), "");
  EXPECT_EQ(unmarked.find("inf"), std::string::npos) << text.out;
  EXPECT_EQ(unmarked.find("nan"), std::string::npos) << text.out;
  // The warning names the point and its error, marked the same way.
  EXPECT_NE(text.err.find("tiny.csv:4: the point at m/z 5e-324 is off by (+inf) ppm"),
            std::string::npos)
      << text.err;

  std::vector<std::string> jsonArguments = arguments;
  jsonArguments.push_back("--json");
  const ProgramResult json = RunCalib(jsonArguments);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json object = nlohmann::json::parse(json.out);
  EXPECT_EQ(object["points"][2]["errorPpm"], "Infinity");
  EXPECT_TRUE(object["points"][2]["mass"].is_number());
  EXPECT_EQ(object["points"][2]["referenceMass"].get<double>(), 5e-324);
  EXPECT_EQ(object["stdDevPpm"], "Infinity");
  EXPECT_TRUE(object["stdDev"].is_number());  // in Da the error is tiny
  EXPECT_EQ(json.out.find("null"), std::string::npos) << json.out;
}

// A long report computes errors and masses in parts of the points: each point still gets its
// own (noise-free points: every mass is its reference, every error 0), and a point the chain
// refuses far into the file is named by its line.
TEST(EndToEndTest, LongReportsGiveEveryPointItsOwnResultsAndNameARefusedPoint) {
  const ScopedTempDir temp;
  constexpr int kPoints = 40000;  // several parts of the conversions
  constexpr double kFirstMass = 100.0;
  constexpr double kMassStep = 0.07;
  std::vector<double> masses;
  for (int i = 0; i < kPoints; ++i) masses.push_back(kFirstMass + kMassStep * i);
  const std::vector<double> times = TimesOfLaw(Testing::kSampleConstants, masses);
  const std::string path = temp.Write("long.csv", PointsText(times, masses));
  const std::string constants = "100,1500,0.02,0.0001,-2e-07";

  const ProgramResult result =
      RunCalib({"report", "--points", path, "--constants", constants, "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const nlohmann::json json = nlohmann::json::parse(result.out);
  ASSERT_EQ(json["points"].size(), static_cast<std::size_t>(kPoints));
  // The points file holds the times to 17 digits and the chain inverts the law in double: masses
  // come back to well within 1e-12 relative, errors within 1e-6 ppm.
  constexpr double kMassTolerance = 1e-12;
  constexpr double kErrorTolerancePpm = 1e-6;
  for (int i = 0; i < kPoints; ++i) {
    const auto& point = json["points"][static_cast<std::size_t>(i)];
    ASSERT_EQ(point["raw"].get<double>(), times[static_cast<std::size_t>(i)]) << i;
    const double reference = masses[static_cast<std::size_t>(i)];
    ASSERT_NEAR(point["mass"].get<double>(), reference, reference * kMassTolerance) << i;
    ASSERT_NEAR(point["errorPpm"].get<double>(), 0.0, kErrorTolerancePpm) << i;
  }

  // Raw bounds that exclude only the last point: the file's last line.
  const double upper = times[kPoints - 2] + (times[kPoints - 1] - times[kPoints - 2]) / 2;
  char bounds[64];
  std::snprintf(bounds, sizeof bounds, "0,%.17g", upper);
  const ProgramResult refused =
      RunCalib({"report", "--points", path, "--constants", constants, "--raw-bounds", bounds});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.out.empty()) << refused.out.substr(0, 200);
  EXPECT_NE(refused.err.find("long.csv:" + std::to_string(kPoints + 1) +
                             ": the calibration chain refused the raw value"),
            std::string::npos)
      << refused.err;
}

/// The full type name of a reference component, asked of the transformation module's factory.
std::string ReferenceTypeName(const QMF_GUID& classId) {
  const QMF::CQMFPtr<QMF::IObjectFactory> factory =
      QMF::LoadModule(Tavix::Testing::kTransformationModulePath);
  const QMF::CQMFPtr<QMF::IType> type = factory->FindType(classId);
  return type ? type->GetFullName() : "(no type " + QMF::GuidToString(classId) + ")";
}

TEST(EndToEndTest, ChainListsTheDecoratorsOutermostFirstAndUsesThem) {
  const std::vector<std::string> base{"report", "--points", kSamplePath, "--fit", "--json"};
  std::vector<std::string> decorated = base;
  for (const char* argument :
       {"--raw-bounds", "1000,100000", "--index-bounds", "0,1e6", "--hpc", "1,0,0"}) {
    decorated.push_back(argument);
  }
  const ProgramResult plain = RunCalib(base);
  const ProgramResult chained = RunCalib(decorated);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(chained.exitCode, 0) << chained.err;
  const nlohmann::json plainJson = nlohmann::json::parse(plain.out);
  const nlohmann::json chainedJson = nlohmann::json::parse(chained.out);

  EXPECT_EQ(plainJson["chain"].get<std::vector<std::string>>(),
            std::vector<std::string>{ReferenceTypeName(CCO::TOF2CalibrationFunctionClassId())});
  EXPECT_EQ(chainedJson["chain"].get<std::vector<std::string>>(),
            (std::vector<std::string>{ReferenceTypeName(CCO::RawBoundsCheckerClassId()),
                                      ReferenceTypeName(CCO::IndexBoundsCheckerClassId()),
                                      ReferenceTypeName(CCO::HPCTransformatorClassId()),
                                      ReferenceTypeName(CCO::TOF2CalibrationFunctionClassId())}));
  // The constants reach the function through the decorators and come back unchanged.
  EXPECT_EQ(chainedJson["constants"], plainJson["constants"]);
  // A constant HPC correction of a0 = 1 ppm divides every mass by 1 + 1e-6.
  constexpr double kHPCFactor = 1.0 + 1e-6;
  constexpr double kRoundingRelative = 4e-16;
  for (std::size_t i = 0; i < plainJson["points"].size(); ++i) {
    const double plainMass = plainJson["points"][i]["mass"].get<double>();
    EXPECT_NEAR(chainedJson["points"][i]["mass"].get<double>(), plainMass / kHPCFactor,
                plainMass * kRoundingRelative)
        << i;
  }
}

TEST(EndToEndTest, TypesListsEveryComponentOfBothModules) {
  const ProgramResult result = RunCalib({"types"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  struct TestCase {
    std::string name;        // full type name
    std::string identifier;  // registry form
  };
  const TestCase kCases[] = {
      {"Tavix.CCO.Utilities.CalibrationUtilities", "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}"},
      {"Tavix.CCO.Utilities.CalibrationTOFUtilities", "{835056C9-3EA3-4763-8667-E63888C2D498}"},
      {ReferenceTypeName(CCO::TOF1CalibrationFunctionClassId()),
       QMF::GuidToString(CCO::TOF1CalibrationFunctionClassId())},
      {ReferenceTypeName(CCO::TOF2CalibrationFunctionClassId()),
       QMF::GuidToString(CCO::TOF2CalibrationFunctionClassId())},
      {ReferenceTypeName(CCO::RawBoundsCheckerClassId()),
       QMF::GuidToString(CCO::RawBoundsCheckerClassId())},
      {ReferenceTypeName(CCO::HPCTransformatorClassId()),
       QMF::GuidToString(CCO::HPCTransformatorClassId())},
  };
  for (const TestCase& test : kCases) {
    // One line holds the name, the identifier and the version, in that order.
    const std::regex row(std::regex_replace(test.name, std::regex("\\."), "\\.") + " +" +
                         std::regex_replace(test.identifier, std::regex("[{}]"), "\\$&") +
                         " +2\\.1\\.73\\.0 +[A-Za-z.]+");
    EXPECT_TRUE(std::regex_search(result.out, row)) << test.name << " in\n" << result.out;
  }
}

TEST(EndToEndTest, PlotIsWrittenWholeOnSuccess) {
  const ScopedTempDir temp;
  const std::string plot = (temp.Path() / "residuals.svg").string();
  const ProgramResult result =
      RunCalib({"report", "--points", kSamplePath, "--fit", "--plot", plot});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string svg = ReadWholeFile(plot);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0U);
  EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
  // Ten calibration points, each with its tooltip.
  std::size_t tooltips = 0;
  for (std::size_t at = svg.find("<title>m/z"); at != std::string::npos;
       at = svg.find("<title>m/z", at + 1)) {
    ++tooltips;
  }
  EXPECT_EQ(tooltips, 10U);
  EXPECT_EQ(temp.Entries(), std::vector<std::string>{"residuals.svg"});
}

TEST(EndToEndTest, WarnsOfLargeErrorsAndOfAnUnavailableUnbiasedFigure) {
  const ScopedTempDir temp;
  // The fifth reference mass (line 6) about 1000 ppm too high: the fit spreads part of it over
  // the other points, but that point stays far beyond 100 ppm.
  std::vector<double> shiftedMasses = Testing::kTuningMixMasses;
  shiftedMasses[4] = 1223.212;
  const std::string shifted = temp.Write(
      "shifted.csv",
      PointsText(TimesOfLaw(Testing::kSampleConstants, Testing::kTuningMixMasses), shiftedMasses));
  // 400 points: Γ(n/2) overflows from n = 344 on, so the unbiased figure is -1.
  std::vector<double> many;
  constexpr int kManyPoints = 400;
  constexpr double kFirstMass = 100.0;
  constexpr double kMassStep = 7.0;
  for (int i = 0; i < kManyPoints; ++i) many.push_back(kFirstMass + kMassStep * i);
  const std::string manyPath =
      temp.Write("many.csv", NoiseFreePointsText(Testing::kSampleConstants, many));

  struct TestCase {
    std::vector<std::string> arguments;
    const char* warning;  // substring of the warning line
  };
  const TestCase kCases[] = {
      {{"report", "--points", shifted, "--fit"}, "shifted.csv:6: the point at m/z 1223.212"},
      {{"report", "--points", manyPath, "--constants", "100,1500,0.02,0.0001,-2e-07"},
       "cannot be formed (reported as -1)"},
  };
  for (const TestCase& test : kCases) {
    const ProgramResult result = RunCalib(test.arguments);
    EXPECT_EQ(result.exitCode, 0) << Joined(test.arguments) << result.err;
    EXPECT_NE(result.err.find(std::string("tavix-calib: warning: ")), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(test.warning), std::string::npos) << result.err;
    EXPECT_FALSE(result.out.empty());
  }
}

TEST(EndToEndTest, BadInputFailsWithOneLineTheRightCodeAndNoOutputOrPlot) {
  constexpr int kData = 1;
  constexpr int kUsage = 2;
  const std::string good = "raw,reference\n16402.6,118.08625505\n27025.5,322.048122758\n";
  struct TestCase {
    const char* what;                // the fault
    const char* file;                // content of points.csv, or nullptr for no file
    std::vector<std::string> extra;  // arguments after "report --points points.csv --plot P"
    int exitCode;
    const char* message;  // substring of the one line on standard error
  };
  const TestCase kCases[] = {
      // The points file itself.
      {"missing file", nullptr, {"--fit"}, kData, "points.csv: cannot read the file: No such file"},
      {"empty file", "", {"--fit"}, kData, "points.csv: the file is empty"},
      {"wrong header", "time,mass\n1,2\n", {"--fit"}, kData, "points.csv:1: expected the header"},
      {"non-numeric field",
       "raw,reference\n1,2\nabc,3\n",
       {"--fit"},
       kData,
       "points.csv:3: the raw value 'abc' is not a number"},
      {"non-finite field", "raw,reference\n1,inf\n", {"--fit"}, kData, "not a finite number"},
      {"missing column", "raw,reference\n1\n", {"--fit"}, kData, "reference column is missing"},
      {"reference mass not positive",
       "raw,reference\n1,2\n3,-4\n",
       {"--fit"},
       kData,
       "points.csv:3: the reference mass '-4' is not positive"},
      // Too few points: for the fit, and for any report.
      {"too few points for the fit",
       "raw,reference\n1,2\n2,3\n3,4\n4,5\n5,6\n",
       {"--fit"},
       kData,
       "too few calibration points to fit the 5 constants of tof2: 5 given, at least 6"},
      {"too few points without a fit",
       "raw,reference\n16402.6,118.08625505\n",
       {"--constants", "100,1500,0.02,0.0001,-2e-07"},
       kData,
       "too few calibration points for a report: 1 given, at least 2"},
      {"rank-deficient fit",
       "raw,reference\n1,100\n2,100\n3,200\n4,200\n5,300\n6,300\n",
       {"--fit"},
       kData,
       "rank deficient (rank 3 of 5"},
      // A component refuses a value: the raw bounds leave out the first point.
      {"raw value outside the raw bounds",
       good.c_str(),
       {"--constants", "100,1500,0.02,0.0001,-2e-07", "--raw-bounds", "20000,90000"},
       kData,
       "points.csv:2: the calibration chain refused the raw value 16402.6 ns"},
      // Options of the wrong form.
      {"bounds of the wrong form",
       good.c_str(),
       {"--fit", "--raw-bounds", "abc"},
       kUsage,
       "--raw-bounds: 'abc' is not a number"},
      {"unknown model", good.c_str(), {"--fit", "--model", "tof9"}, kUsage, "--model: 'tof9'"},
      {"too many constants",
       good.c_str(),
       {"--model", "tof1", "--constants", "1,2,3,4"},
       kUsage,
       "--constants: 4 values given where 3"},
      {"unknown option", good.c_str(), {"--fit", "--colour"}, kUsage, "--colour"},
      {"misspelt option",
       good.c_str(),
       {"--fit", "--jsno"},
       kUsage,
       "unknown option '--jsno' (did you mean '--json'?)"},
      // An empty folder would fall back to the library search path: refused instead.
      {"empty module folder",
       good.c_str(),
       {"--fit", "--module-dir", ""},
       kUsage,
       "--module-dir: the folder name is empty"},
      // The environment: modules that are not where they are said to be.
      {"no modules",
       good.c_str(),
       {"--constants", "1,2,3,4,5", "--module-dir", "/nonexistent"},
       kData,
       "cannot load a module"},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const std::string points = (temp.Path() / "points.csv").string();
    if (test.file != nullptr) temp.Write("points.csv", test.file);
    const std::string plot = (temp.Path() / "plot.svg").string();
    std::vector<std::string> arguments{"report", "--points", points, "--plot", plot};
    arguments.insert(arguments.end(), test.extra.begin(), test.extra.end());
    const ProgramResult result = RunCalib(arguments);
    EXPECT_EQ(result.exitCode, test.exitCode) << test.what << ": " << result.err;
    EXPECT_NE(result.err.find(test.message), std::string::npos) << test.what << ": " << result.err;
    EXPECT_EQ(result.err.rfind("tavix-calib: error: ", 0), 0U) << test.what << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
        << test.what << ": " << result.err;
    EXPECT_EQ(result.out, "") << test.what;
    const std::vector<std::string> expectedEntries =
        test.file != nullptr ? std::vector<std::string>{"points.csv"} : std::vector<std::string>{};
    EXPECT_EQ(temp.Entries(), expectedEntries) << test.what << ": a file was left behind";
  }
}

TEST(EndToEndTest, UnwritablePlotFailsTheReportAndPrintsNothing) {
  const ScopedTempDir temp;
  const std::string plot = (temp.Path() / "missing-folder" / "plot.svg").string();
  const ProgramResult result =
      RunCalib({"report", "--points", kSamplePath, "--fit", "--plot", plot});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(plot + ": cannot write the file"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(temp.Entries().empty());
}

TEST(EndToEndTest, HelpAndVersionSucceedOnStandardOutput) {
  struct TestCase {
    std::vector<std::string> arguments;
    const char* expected;  // substring of standard output
  };
  const TestCase kCases[] = {
      {{"--version"}, "tavix-calib 2.1.73.0\n"},
      {{"--help"}, "Commands:"},
      {{"report", "--help"}, "--points FILE"},
  };
  for (const TestCase& test : kCases) {
    const ProgramResult result = RunCalib(test.arguments);
    EXPECT_EQ(result.exitCode, 0) << Joined(test.arguments);
    EXPECT_NE(result.out.find(test.expected), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "") << Joined(test.arguments);
  }
}

}  // namespace
}  // namespace Tavix::Host
