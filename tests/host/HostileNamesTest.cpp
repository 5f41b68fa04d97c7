// End-to-end tests of names that are not plain text: file names and calibrant names with bytes
// that are not UTF-8, or with control characters, reach neither an SVG reader nor a terminal
// as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/HostTestSupport.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Testing::ProgramResult;
using Testing::ReadWholeFile;
using Testing::ScopedTempDir;

constexpr const char* kProgram = TAVIX_CALIB_PROGRAM;
const std::string kSamplePoints = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix.csv";
const std::string kSamplePeaks = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix-peaks.csv";
const std::string kSampleCalibrants =
    std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix-calibrants.csv";
constexpr const char* kSampleConstants = "100,1500.3,0.02,0.0001,-2e-7";
/// U+FFFD in UTF-8.
const std::string kFFFD = "\xEF\xBF\xBD";

/// Whether `text` holds the escape character or the C1 control sequence introducer.
bool HoldsTerminalControls(const std::string& text) {
  return text.find('\x1B') != std::string::npos || text.find('\x9B') != std::string::npos;
}

TEST(HostileNamesTest, NamesThatAreNotUtf8BecomeReplacementCharactersInTheSvg) {
  const ScopedTempDir temp;
  // A points file whose name is not UTF-8: the report plot's title names it.
  const std::string points = (temp.Path() / "p\xFF\xFE.csv").string();
  fs::copy_file(kSamplePoints, points);
  const std::string reportPlot = (temp.Path() / "report.svg").string();
  ProgramResult result =
      Testing::RunProgram(kProgram, {"report", "--points", points, "--fit", "--plot", reportPlot});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string svg = ReadWholeFile(reportPlot);
  EXPECT_NE(svg.find("p" + kFFFD + kFFFD + ".csv"), std::string::npos) << svg.substr(0, 2000);
  EXPECT_EQ(svg.find('\xFF'), std::string::npos);

  // A calibrant whose name is not UTF-8: the calibrate plot labels each calibrant.
  std::string calibrants = ReadWholeFile(kSampleCalibrants);
  const std::string name = "\nbetaine,";  // its row, not the comments above
  const std::size_t at = calibrants.find(name);
  ASSERT_NE(at, std::string::npos);
  calibrants.replace(at, name.size(),
                     "\nbet\xFF\xFE"
                     "aine,");
  const std::string table = (temp.Path() / "mix.csv").string();
  std::ofstream(table) << calibrants;
  const std::string calibratePlot = (temp.Path() / "calibrate.svg").string();
  result =
      Testing::RunProgram(kProgram, {"calibrate", "--peaks", kSamplePeaks, "--calibrants", table,
                                     "--constants", kSampleConstants, "--plot", calibratePlot});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  svg = ReadWholeFile(calibratePlot);
  EXPECT_NE(svg.find("bet" + kFFFD + kFFFD + "aine"), std::string::npos);
  EXPECT_EQ(svg.find('\xFF'), std::string::npos);
  // The text report shows the name's bytes escaped.
  EXPECT_NE(result.out.find("bet\\xFF\\xFEaine"), std::string::npos) << result.out;
}

TEST(HostileNamesTest, ControlCharactersOfNamesReachNoTerminalAsTheyAre) {
  const ScopedTempDir temp;
  const std::string hostile =
      "e\x1B[31m\xC2\x9B"
      "0m";
  const std::string shown = "e\\x1B[31m\\xC2\\x9B0m";
  const std::string points = (temp.Path() / (hostile + ".csv")).string();
  const std::string shownPoints = (temp.Path() / (shown + ".csv")).string();
  fs::copy_file(kSamplePoints, points);
  struct TestCase {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
    bool inOutput;  // the name appears on standard output (else on standard error)
  };
  const TestCase kCases[] = {
      {"the report's title", {"report", "--points", points, "--fit"}, 0, true},
      {"an error message",
       {"report", "--points", (temp.Path() / (hostile + "-missing.csv")).string(), "--fit"},
       1,
       false},
      {"apply's summary line",
       {"apply", "--peaks", kSamplePeaks, "--out", points + ".out", "--constants",
        kSampleConstants},
       0,
       true},
  };
  for (const TestCase& test : kCases) {
    const ProgramResult result = Testing::RunProgram(kProgram, test.arguments);
    EXPECT_EQ(result.exitCode, test.exitCode) << test.what << ": " << result.err;
    EXPECT_FALSE(HoldsTerminalControls(result.out)) << test.what;
    EXPECT_FALSE(HoldsTerminalControls(result.err)) << test.what;
    EXPECT_NE((test.inOutput ? result.out : result.err).find(shown), std::string::npos)
        << test.what << ": " << result.out << result.err;
  }
}

}  // namespace
}  // namespace Tavix::Host
