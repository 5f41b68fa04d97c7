// `tavix-calib calibrate` run in-process on the bundled sample and on small files: the report,
// its JSON object, the constants and plot files, named tables, warnings and every error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "host/HostMain.h"
#include "host/HostTestSupport.h"
#include "host/fit/TimeLawFit.h"
#include "host/fit/WeightedLawFit.h"
#include "host/report/PointsFile.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Json = nlohmann::json;
using Testing::HostRun;
using Testing::ReadWholeFile;
using Testing::RunInProcess;
using Testing::ScopedTempDir;

// The two paths below are built from this string. Globals of one source file are initialised in
// the order they stand, so it has to stay above them.
const std::string kExamples = TAVIX_EXAMPLES_DIR;
const std::string kSamplePeaks = kExamples + "/esi-tuning-mix-peaks.csv";
const std::string kSampleCalibrants = kExamples + "/esi-tuning-mix-calibrants.csv";
/// The sample's TOF2 constants with c2 200 ppm too high: every m/z comes out 400 ppm low.
const std::string kStartingConstants = "100,1500.3,0.02,0.0001,-2e-7";
/// Line of the isotope peak of fluoroalkoxy phosphazine 3 in the sample peaks file.
constexpr std::size_t kIsotopePeakLine = 11;

// The command line most tests start from. Its positions matter: the value of --model is element 6
// and that of --constants is element 8, and some tests overwrite them by index. An option inserted
// before these shifts them and breaks those tests.
std::vector<std::string> Calibrate(const std::string& peaks, const std::string& calibrants,
                                   std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"calibrate",    "--peaks",     peaks,
                                        "--calibrants", calibrants,    "--model",
                                        "tof2",         "--constants", kStartingConstants};
  // Extras go to the end, so they leave the positions above alone. Without extras the last element
  // is the --constants text, which one test replaces through back().
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

// For runs expected to succeed: adds --json to a copy of the arguments and parses standard output.
// The exit code is checked with EXPECT because ASSERT needs a void function. After a failed run
// with no output the parser then throws, which fails the test as well, with the error text already
// logged. Tests that look at standard error or at another exit code call RunInProcess themselves.
Json RunJson(const std::vector<std::string>& arguments) {
  std::vector<std::string> withJson = arguments;
  withJson.push_back("--json");
  const HostRun result = RunInProcess(withJson);
  EXPECT_EQ(result.code, kExitSuccess) << result.err;
  return Json::parse(result.out);
}

/// The sample peaks file with the calibrant peak at `line` replaced by `replacement`.
std::string SamplePeaksWithLine(std::size_t line, const std::string& replacement) {
  std::istringstream in(ReadWholeFile(kSamplePeaks));
  std::string text;
  std::string content;
  // Lines count from 1 and include the header and comment lines, as the command's messages count
  // them. getline drops the line end, so each line gets one back, the last one too. A number past
  // the end replaces nothing.
  for (std::size_t number = 1; std::getline(in, content); ++number) {
    text += (number == line ? replacement : content) + "\n";
  }
  return text;
}

// Peaks read from standard input are named "standard input" in the text, the JSON and the plot,
// as the report names its points; never "-".
TEST(CalibrateCommandTest, PeaksFromStandardInputAreNamedStandardInputEverywhere) {
  ScopedTempDir dir;
  const std::string plot = (dir.Path() / "plot.svg").string();
  // A child process is run here, since its options can name a file to feed to standard input. The
  // value is the path of a file, not its text.
  Testing::ProgramOptions options;
  options.standardInput = kSamplePeaks;
  const Testing::ProgramResult text = Testing::RunProgram(
      TAVIX_CALIB_PROGRAM, Calibrate("-", "esi-tuning-mix", {"--plot", plot}), options);
  ASSERT_EQ(text.exitCode, kExitSuccess) << text.err;
  // rfind with position 0 can match at the start alone, so 0 means that the output begins with
  // this line. The constant 0U keeps the comparison unsigned.
  EXPECT_EQ(text.out.rfind("Calibration from peaks: standard input (16 peaks)\n", 0), 0U)
      << text.out;
  EXPECT_NE(ReadWholeFile(plot).find("Calibration from peaks: standard input (tof2)"),
            std::string::npos);
  const Testing::ProgramResult json = Testing::RunProgram(
      TAVIX_CALIB_PROGRAM, Calibrate("-", "esi-tuning-mix", {"--json"}), options);
  ASSERT_EQ(json.exitCode, kExitSuccess) << json.err;
  EXPECT_EQ(Json::parse(json.out)["peaks"], "standard input");
  // A header without rows parses, yet holds nothing to calibrate with. The full text of standard
  // error is compared, so a second line or a "-" in place of the name fails.
  options.standardInput = dir.Write("empty.csv", "raw\n");
  const Testing::ProgramResult empty =
      Testing::RunProgram(TAVIX_CALIB_PROGRAM, Calibrate("-", "esi-tuning-mix"), options);
  EXPECT_EQ(empty.err, "tavix-calib: error: standard input: the file holds no peaks\n");
}

TEST(CalibrateCommandTest, SampleMatchesEveryCalibrantAndFitsACorrectionOfTheStartingLaw) {
  // 16 peaks for ten calibrants: the six left over, among them the isotope peak, are no fault.
  // "unmatched" counts calibrants without a peak, not peaks without a calibrant, so it stays 0.
  const Json report = RunJson(Calibrate(kSamplePeaks, "esi-tuning-mix"));
  EXPECT_EQ(report["peakCount"], 16);
  EXPECT_EQ(report["used"], 10);
  EXPECT_EQ(report["excluded"], 0);
  EXPECT_EQ(report["unmatched"], 0);
  // The sample's start is its true law with c2 200 ppm off, a drift an offset and a scale of
  // flight times follow: the fit is the weighted least-squares fit (residuals in ppm of m/z) of
  // that correction to the same points (the sample points file holds exactly the calibrant
  // peaks), as the free constants fit no better than noise would.
  EXPECT_EQ(report["fit"], "start correction");
  const PointTable points = ReadPoints(kExamples + "/esi-tuning-mix.csv");
  const std::vector<double> start = report["startingConstants"].get<std::vector<double>>();
  const std::vector<double> fitted = report["constants"].get<std::vector<double>>();
  // An independent refit to check the command's result: the same two-parameter correction of the
  // start, fitted to the calibrant points of the separate points file. The row scales that turn
  // residuals into ppm come from the reported final constants.
  const std::vector<double> weighted =
      WeightedLawFit(StartCorrection(TimeLawModel::kTOF2, start), points.raws,
                     points.referenceMasses,
                     PpmRowScales(TimeLawModel::kTOF2, fitted, points.referenceMasses))
          .Constants();
  for (std::size_t j = 0; j < fitted.size(); ++j) {
    // The weights came from the law of the round before: they differ from these by parts in a
    // million, the constants by far less.
    EXPECT_NEAR(fitted[j], weighted[j], 1e-6 * std::fabs(weighted[j])) << "c" << j + 1;
    // Every constant is the start's, scaled alike (c1 also moved by the offset).
    if (j > 0) {
      // c1 is left out because the fitted offset adds to it. For the others the ratio to the start
      // must be the one of c2, within 1e-12: a fit that moved c3, c4 or c5 on its own would fail
      // here.
      EXPECT_NEAR(fitted[j] / start[j], fitted[1] / start[1], 1e-12) << "c" << j + 1;
    }
  }
  // Row i of the report stands for calibrant i of the table, and the points file lists the
  // calibrants in the same order. The values are compared exactly, since both sides come from
  // decimal text of the same number and must reach the JSON unrounded.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Json& row = report["table"][i];
    EXPECT_EQ(row["raw"].get<double>(), points[i].raw) << i;
    EXPECT_EQ(row["referenceMass"].get<double>(), points[i].referenceMass) << i;
    EXPECT_NE(row["peakLine"], kIsotopePeakLine) << "the isotope peak is never taken";
    // m/z goes with the square of flight time over c2, so c2 too high by 200 ppm gives 1 /
    // 1.0002^2, about 0.9996, or 400 ppm low. The 2 ppm allowed here leave room for the scatter of
    // the peaks and the small terms of the law.
    EXPECT_NEAR(row["before"]["errorPpm"].get<double>(), -400.0, 2.0) << i;
    // The sample's peaks scatter about 0.7 ppm (SD) about its law.
    EXPECT_LT(std::fabs(row["after"]["errorPpm"].get<double>()), 1.5) << i;
  }
  EXPECT_NEAR(report["matching"]["offsetVotePpm"].get<double>(), -400.0, 1.0);
  EXPECT_TRUE(report["matching"]["converged"].get<bool>());
  // The fit spends two degrees of freedom, the offset and the scale, although the law has five
  // constants. The starting constants were not fitted to these peaks, so the figures before spend
  // none.
  EXPECT_EQ(report["after"]["degreesOfFreedomUsed"], 2);
  EXPECT_EQ(report["before"]["degreesOfFreedomUsed"], 0);
  EXPECT_GT(report["leaveOneOutPpm"].get<double>(), report["after"]["stdDevPpm"].get<double>())
      << "the prediction error between calibrants exceeds the in-sample figure";
}

TEST(CalibrateCommandTest, JsonHasTheDocumentedFieldsInOrder) {
  std::vector<std::string> arguments = Calibrate(kSamplePeaks, "esi-tuning-mix");
  arguments.push_back("--json");
  const HostRun result = RunInProcess(arguments);
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  // ordered_json keeps the keys as they stand in the text, while the plain Json type sorts them by
  // name and would hide a changed order. This is why the test parses the output itself and does
  // not use RunJson.
  const nlohmann::ordered_json report = nlohmann::ordered_json::parse(result.out);
  const auto keysOf = [](const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
  };
  // The order of the top-level fields comes from the shared test support; those of the nested
  // objects are spelled out below. A field that is added, renamed or moved needs a change there or
  // here.
  EXPECT_EQ(keysOf(report), Testing::CalibrateJsonFieldOrder());
  EXPECT_EQ(keysOf(report["matching"]),
            (std::vector<std::string>{"startWindowPpm", "offsetVotePpm", "offsetVoteCalibrants",
                                      "windowsPpm", "rounds", "converged", "startAgreeing",
                                      "startExpectedByChance"}));
  EXPECT_EQ(
      keysOf(report["table"][0]),
      (std::vector<std::string>{"name", "referenceMass", "line", "status", "reason", "raw",
                                "peakLine", "peaksInWindow", "ambiguous", "before", "after"}));
  EXPECT_EQ(keysOf(report["table"][0]["after"]), (std::vector<std::string>{"mass", "errorPpm"}));
  // These two blocks sum up all used calibrants, unlike "before" and "after" within a table row,
  // which hold the mass and error of one calibrant.
  for (const char* block : {"before", "after"}) {
    EXPECT_EQ(keysOf(report[block]),
              (std::vector<std::string>{"stdDev", "stdDevPpm", "stdDevPpmUnbiased",
                                        "degreesOfFreedomUsed", "medianPpm", "madPpm"}))
        << block;
  }
}

TEST(CalibrateCommandTest, TextReportShowsTableFiguresAndLeaveOneOut) {
  const HostRun result = RunInProcess(Calibrate(kSamplePeaks, "esi-tuning-mix"));
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  // The space after "c2 = 1500.3 " ends the number, so that a longer one such as 1500.31 does not
  // pass. The pieces are looked for one by one, which leaves the layout between them free.
  for (const char* piece :
       {"Calibration from peaks: ", "Starting constants:", "Fitted constants", "c2 = 1500.3 ",
        "before [ppm]", "after [ppm]", "fluoroalkoxy phosphazine 8", "stdDevPpmUnbiased",
        "MAD x 1.4826", "Leave-one-out error: "}) {
    EXPECT_NE(result.out.find(piece), std::string::npos) << piece;
  }
  // An empty standard error shows that the clean sample raises no warning.
  EXPECT_EQ(result.err, "");
}

TEST(CalibrateCommandTest, ABadCalibrantIsExcludedListedAndMarkedInThePlot) {
  ScopedTempDir dir;
  // fluoroalkoxy phosphazine 5 (line 15) 30 ppm in m/z (about 15 ppm of flight time) late.
  const std::string peaks = dir.Write("peaks.csv", SamplePeaksWithLine(15, "64171.0158,66255"));
  const std::string plot = (dir.Path() / "plot.svg").string();
  // At 64171 ns, 15 ppm are about 0.96 ns. The sample scatters by about 0.7 ppm in m/z, so an
  // error of 30 ppm stands out and the outlier rule has to drop this calibrant and keep the rest.
  const Json report = RunJson(Calibrate(peaks, "esi-tuning-mix", {"--plot", plot}));
  EXPECT_EQ(report["excluded"], 1);
  // The seventh calibrant of the table. An excluded calibrant keeps its row and place, with the
  // status and reason filled in, so the index does not depend on what was dropped.
  const Json& row = report["table"][6];
  EXPECT_EQ(row["name"], "fluoroalkoxy phosphazine 5");
  EXPECT_EQ(row["status"], "excluded");
  EXPECT_NE(row["reason"].get<std::string>().find("degrees of freedom"), std::string::npos);
  const std::string svg = ReadWholeFile(plot);
  EXPECT_NE(svg.find("Before: starting constants"), std::string::npos);
  EXPECT_NE(svg.find("After: fitted constants"), std::string::npos);
  // The plot carries name, m/z and status as text in the SVG, the status within a title element,
  // so they can be checked without drawing anything.
  EXPECT_NE(svg.find("fluoroalkoxy phosphazine 5, m/z 1821.95231252"), std::string::npos);
  EXPECT_NE(svg.find("ppm, excluded</title>"), std::string::npos);

  // Without the rule the same calibrant is used, and the spread it makes refuses the calibration
  // unless forced.
  const HostRun refused =
      RunInProcess(Calibrate(peaks, "esi-tuning-mix", {"--no-outlier-rejection", "--json"}));
  EXPECT_EQ(refused.code, kExitQualityGate);
  EXPECT_NE(refused.err.find("beyond the 1 to 2 ppm of a working TOF"), std::string::npos)
      << refused.err;
  // --force changes the outcome and not the fit: all ten calibrants stay in use, the bad one
  // included, and the run succeeds. The report records that the rule was off.
  const Json all =
      RunJson(Calibrate(peaks, "esi-tuning-mix", {"--no-outlier-rejection", "--force"}));
  EXPECT_EQ(all["excluded"], 0);
  EXPECT_EQ(all["used"], 10);
  EXPECT_FALSE(all["outlierRejection"].get<bool>());
}

TEST(CalibrateCommandTest, WrittenConstantsAreWhatConstantsReads) {
  ScopedTempDir dir;
  const std::string constantsFile = (dir.Path() / "constants.txt").string();
  const Json report =
      RunJson(Calibrate(kSamplePeaks, "esi-tuning-mix", {"--write-constants", constantsFile}));
  std::string line = ReadWholeFile(constantsFile);
  // An assertion that stops the test, because back() and pop_back() on an empty string are
  // undefined. The line end has to go before the text can serve as a --constants value.
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  line.pop_back();
  const HostRun again = RunInProcess({"report", "--points", kExamples + "/esi-tuning-mix.csv",
                                      "--model", "tof2", "--constants", line, "--json"});
  ASSERT_EQ(again.code, kExitSuccess) << again.err;
  // The constants went through the file's text and a second run, and must still equal those of the
  // first report exactly. A file written with too few digits to restore the doubles would fail
  // here.
  EXPECT_EQ(Json::parse(again.out)["constants"], report["constants"]);
}

TEST(CalibrateCommandTest, NamedTablesAndPathsReadTheSameTable) {
  const Json named = RunJson(Calibrate(kSamplePeaks, "esi-tuning-mix"));
  const Json path = RunJson(Calibrate(kSamplePeaks, kSampleCalibrants));
  // The name and the path give identical constants, as the tables have the same content. The
  // "calibrants" field still repeats what the user typed, not the resolved path.
  EXPECT_EQ(named["constants"], path["constants"]);
  EXPECT_EQ(named["calibrants"], "esi-tuning-mix");
  EXPECT_EQ(path["calibrants"], kSampleCalibrants);

  const HostRun unknown = RunInProcess(Calibrate(kSamplePeaks, "esi-tuning-mx"));
  EXPECT_EQ(unknown.code, kExitDataError);
  EXPECT_NE(unknown.err.find("'esi-tuning-mx': no such file, and no installed calibrant table"),
            std::string::npos)
      << unknown.err;
  // The closing parenthesis pins the name to the end of the list of installed tables. The mistyped
  // name in the argument lacks the "i" and cannot match.
  EXPECT_NE(unknown.err.find("esi-tuning-mix)"), std::string::npos) << "lists what is installed";
}

TEST(CalibrateCommandTest, UnmatchedCalibrantsAreListedAndALargeLossIsWarned) {
  ScopedTempDir dir;
  std::string table = ReadWholeFile(kSampleCalibrants);
  for (const char* missing :
       {"absent 1,400.5", "absent 2,1000.5", "absent 3,1700.5", "absent 4,2300.5"}) {
    table += std::string(missing) + "\n";
  }
  const std::string mix = dir.Write("mix.csv", table);
  const HostRun result = RunInProcess(Calibrate(kSamplePeaks, mix, {"--json"}));
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  const Json report = Json::parse(result.out);
  EXPECT_EQ(report["unmatched"], 4);
  EXPECT_EQ(report["used"], 10);
  // The sample table holds ten calibrants, so the four added ones are rows 10 to 13. Their masses
  // lie between real calibrants, where no peak is near. With no peak taken "raw" is null, so a
  // reader of the JSON must not expect a number there.
  for (std::size_t i = 10; i < 14; ++i) {
    EXPECT_EQ(report["table"][i]["status"], "unmatched");
    EXPECT_NE(report["table"][i]["reason"].get<std::string>().find("no peak within"),
              std::string::npos);
    EXPECT_TRUE(report["table"][i]["raw"].is_null());
  }
  // 4 of 14 is 28.6 %, shown as 29 %. Ten calibrants still carry the fit, so this loss is a
  // warning and the run succeeds.
  EXPECT_NE(result.err.find("warning: 4 of 14 calibrants (29%) are unmatched or excluded"),
            std::string::npos)
      << result.err;
}

TEST(CalibrateCommandTest, TooFewCalibrantsForACheckLeaveTheLeaveOneOutErrorUnavailable) {
  // Six calibrants fit the five TOF2 constants, but leave none out: no leave-one-out error.
  ScopedTempDir dir;
  std::string table = "name,mz\n";
  for (const char* row : {"a,118.08625505", "b,322.048122758", "c,622.028960711", "d,922.009798664",
                          "e,1221.99063662", "f,1521.97147457"}) {
    table += std::string(row) + "\n";
  }
  std::vector<std::string> arguments = Calibrate(kSamplePeaks, dir.Write("mix.csv", table));
  arguments.push_back("--json");
  // Refused (a fit without a check), with the report printed; forced, the same report.
  const HostRun refused = RunInProcess(arguments);
  EXPECT_EQ(refused.code, kExitQualityGate) << refused.err;
  EXPECT_NE(refused.err.find("fewer than the 7 (constants + 2) that give the fit a check"),
            std::string::npos)
      << refused.err;
  arguments.push_back("--force");
  const HostRun result = RunInProcess(arguments);
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  const Json report = Json::parse(result.out);
  EXPECT_EQ(report["used"], 6);
  // Null rather than 0, which would read as a perfect prediction.
  EXPECT_TRUE(report["leaveOneOutPpm"].is_null());
  EXPECT_NE(result.err.find("warning: only 6 calibrants are used, fewer than the 7"),
            std::string::npos)
      << result.err;
  // "--json" is in the list, so find gives a valid position to erase. "--force" stays behind it,
  // and the text report is made from the same forced calibration.
  arguments.erase(std::find(arguments.begin(), arguments.end(), "--json"));
  const HostRun text = RunInProcess(arguments);
  EXPECT_NE(text.out.find("Leave-one-out error: unavailable"), std::string::npos) << text.out;
}

TEST(CalibrateCommandTest, WarnsWhenTheFitPredictsWorseThanTheStartingConstants) {
  // Starting from the fitted constants themselves, the errors before are the fit's residuals,
  // which the leave-one-out error exceeds.
  const Json first = RunJson(Calibrate(kSamplePeaks, "esi-tuning-mix"));
  std::string constants;
  for (const double value : first["constants"]) {
    // dump() writes a double with enough digits to read back the same value, so the second run
    // starts exactly at the fitted constants. The comma goes before each value but the first.
    constants += (constants.empty() ? "" : ",") + Json(value).dump();
  }
  std::vector<std::string> arguments = Calibrate(kSamplePeaks, "esi-tuning-mix");
  // No extras were passed, so the last element is the value of --constants.
  arguments.back() = constants;
  const HostRun result = RunInProcess(arguments);
  // A fit that predicts worse than its start is still a success with a warning: the quality gate
  // does not refuse it.
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  EXPECT_NE(result.err.find("warning: the calibration is worse after than before"),
            std::string::npos)
      << result.err;
}

TEST(CalibrateCommandTest, ARepeatedCalibrantIsMatchedOnceAndNamed) {
  ScopedTempDir dir;
  // betaine again, 0.5 ppm off its first entry (line 13 of the table).
  const std::string mix =
      dir.Write("mix.csv", ReadWholeFile(kSampleCalibrants) + "betaine again,118.08625511\n");
  const HostRun result = RunInProcess(Calibrate(kSamplePeaks, mix, {"--json"}));
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  const Json report = Json::parse(result.out);
  // The first entry keeps the peak, so ten calibrants are used as before, and the repeat, appended
  // as row 10, is listed as unmatched. Its reason names the entry it repeats, which tells it apart
  // from a calibrant whose peak is missing.
  EXPECT_EQ(report["duplicates"], 1);
  EXPECT_EQ(report["used"], 10);
  const Json& repeated = report["table"][10];
  EXPECT_EQ(repeated["status"], "unmatched");
  EXPECT_NE(repeated["reason"].get<std::string>().find("repeats 'betaine'"), std::string::npos)
      << repeated["reason"];
  EXPECT_NE(result.err.find("1 calibrants repeat an earlier one"), std::string::npos) << result.err;
  // One ion counted once: the start's consensus holds the ten distinct calibrants.
  EXPECT_EQ(report["matching"]["startAgreeing"], 10);
}

TEST(CalibrateCommandTest, PeaksNoIonCanGiveAreCountedAndNamedByLine) {
  ScopedTempDir dir;
  // Lines 21-24: at zero, negative, before c1 (100 ns) and far beyond any calibrant.
  const std::string peaks =
      dir.Write("peaks.csv", ReadWholeFile(kSamplePeaks) + "0,10\n-5,10\n99.5,10\n1e300,10\n");
  // Such peaks parse as numbers, so the file is not malformed. They are set aside and reported,
  // and the calibration goes on with the sample's own peaks. 99.5 is refused because a flight time
  // below c1 = 100 leaves nothing for the ion's flight.
  const HostRun result = RunInProcess(Calibrate(peaks, "esi-tuning-mix", {"--json"}));
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  EXPECT_EQ(Json::parse(result.out)["nonPhysicalPeaks"], 4);
  EXPECT_NE(result.err.find("4 peaks have flight times no ion gives"), std::string::npos)
      << result.err;
  for (const char* line : {":21", ":22", ":23", ":24"}) {
    EXPECT_NE(result.err.find(std::string("peaks.csv") + line), std::string::npos) << line;
  }
}

TEST(CalibrateCommandTest, ARefusedCalibrationWritesNothingUnlessForced) {
  ScopedTempDir dir;
  // Six calibrants for five constants: no check of the fit, so refused.
  std::string table = "name,mz\n";
  for (const char* row : {"a,118.08625505", "b,322.048122758", "c,622.028960711", "d,922.009798664",
                          "e,1221.99063662", "f,1521.97147457"}) {
    table += std::string(row) + "\n";
  }
  const std::string mix = dir.Write("mix.csv", table);
  const std::string constants = (dir.Path() / "constants.txt").string();
  const std::string plot = (dir.Path() / "plot.svg").string();
  const HostRun refused =
      RunInProcess(Calibrate(kSamplePeaks, mix, {"--write-constants", constants, "--plot", plot}));
  // The refusal shows in both streams: the report on standard output says why, and standard error
  // has the error line. Neither requested file may appear, since a script could pick up refused
  // constants.
  EXPECT_EQ(refused.code, kExitQualityGate);
  EXPECT_NE(refused.err.find("error: calibration refused: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.out.find("Refused: "), std::string::npos) << refused.out;
  EXPECT_FALSE(std::filesystem::exists(constants));
  EXPECT_FALSE(std::filesystem::exists(plot));
  // The same arguments with --force, run after the checks that the files are absent, because this
  // run creates them. The reason for the refusal is kept as a warning.
  const HostRun forced = RunInProcess(
      Calibrate(kSamplePeaks, mix, {"--write-constants", constants, "--plot", plot, "--force"}));
  EXPECT_EQ(forced.code, kExitSuccess) << forced.err;
  EXPECT_NE(forced.err.find("warning: forced past: "), std::string::npos) << forced.err;
  EXPECT_FALSE(ReadWholeFile(constants).empty());
  EXPECT_TRUE(std::filesystem::exists(plot));
}

TEST(CalibrateCommandTest, ModelAutoFitsBothAndSaysWhichItKeptAndWhy) {
  std::vector<std::string> arguments = Calibrate(kSamplePeaks, "esi-tuning-mix", {"--json"});
  arguments[6] = "auto";  // the value of --model
  const HostRun run = RunInProcess(arguments);
  ASSERT_EQ(run.code, kExitSuccess) << run.err;
  const Json report = Json::parse(run.out);
  const std::string model = report["model"].get<std::string>();
  // Either law may win on this sample, and the test does not fix which. It checks that the rest of
  // the report agrees with the choice: three constants for tof1, five for tof2, and a reason that
  // opens with the chosen model and names the other.
  EXPECT_TRUE(model == "tof1" || model == "tof2") << model;
  EXPECT_EQ(report["constants"].size(), model == "tof1" ? 3U : 5U);
  const std::string why = report["modelChoice"].get<std::string>();
  EXPECT_EQ(why.rfind(model + ": interior leave-one-out error", 0), 0U) << why;
  EXPECT_NE(why.find(model == "tof1" ? "for tof2" : "for tof1"), std::string::npos) << why;
  // Three starting constants are tof1's; auto then starts tof2 from them with c4 = c5 = 0.
  arguments[8] = "100,1500.3,0.02";
  const HostRun tof1Start = RunInProcess(arguments);
  // The point is that three constants are accepted on the command line. Whether the quality gate
  // then passes the fit is left open, so the test excludes the usage error alone.
  EXPECT_NE(tof1Start.code, kExitUsageError) << tof1Start.err;
  // Four constants fit neither law, so auto has no start to use and the command line is at fault.
  arguments[8] = "100,1500.3,0.02,0.0001";
  const HostRun wrongCount = RunInProcess(arguments);
  EXPECT_EQ(wrongCount.code, kExitUsageError);
  EXPECT_NE(wrongCount.err.find("--model auto expects 3 (tof1) or 5 (tof2)"), std::string::npos)
      << wrongCount.err;
}

TEST(CalibrateCommandTest, MalformedPeaksOrCalibrantFilesFailWithOneLineNamingFileAndLine) {
  struct TestCase {
    const char* file;  // "peaks" or "mix": which input is malformed
    const char* content;
    const char* message;  // what the one line says after "<file>:"
  };
  const TestCase kCases[] = {
      // The header: missing, wrong, or absent altogether.
      {"peaks", "", "peaks.csv: the file is empty"},
      {"peaks", "raw,reference\n16402.6,1\n", "peaks.csv:1: expected the header"},
      {"mix", "mass\n118.08\n", "mix.csv:1: expected the header"},
      // Fields of a row.
      {"peaks", "raw\n16402.6\nabc\n", "peaks.csv:3: the raw value 'abc' is not a number"},
      {"peaks", "raw,intensity\n16402.6\n", "peaks.csv:2: "},
      {"peaks", "raw,intensity\n16402.6,-4\n", "peaks.csv:2: the intensity '-4' is negative"},
      {"peaks", "raw\n1,2\n", "peaks.csv:2: "},
      {"mix", "name,mz\nbetaine,-118\n", "mix.csv:2: "},
      {"mix", "name,mz\nbetaine\n", "mix.csv:2: "},
      {"mix", "mz\n118.08,9\n", "mix.csv:2: "},
      {"mix", "name,mz\nbetaine,inf\n", "mix.csv:2: "},
      // Files that parse but hold nothing to work with.
      {"peaks", "raw\n", "peaks.csv: the file holds no peaks"},
      {"mix", "name,mz\n", "mix.csv: the table holds no calibrants"},
  };
  for (const TestCase& test : kCases) {
    ScopedTempDir dir;
    // One input is malformed and the other is the good sample, so the message can come from one
    // file alone. Each case has its own folder, and no plot of an earlier case can be mistaken for
    // its own.
    const bool peaksBad = std::string(test.file) == "peaks";
    const std::string peaks = peaksBad ? dir.Write("peaks.csv", test.content) : kSamplePeaks;
    const std::string mix = peaksBad ? kSampleCalibrants : dir.Write("mix.csv", test.content);
    const std::string plot = (dir.Path() / "plot.svg").string();
    const HostRun result = RunInProcess(Calibrate(peaks, mix, {"--plot", plot}));
    EXPECT_EQ(result.code, kExitDataError) << test.content;
    EXPECT_EQ(result.out, "") << test.content;
    // Exactly one line end means one message: no follow-up errors and no warnings beside it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(test.message), std::string::npos)
        << test.content << " gave " << result.err;
    EXPECT_FALSE(std::filesystem::exists(plot)) << test.content;
  }
}

TEST(CalibrateCommandTest, AFaultOfThePeaksFileIsReportedBeforeOneOfTheCalibrantTable) {
  // The table is read before the peaks, so that the peaks near its calibrants are sorted while
  // the peaks are read; its faults still come second.
  ScopedTempDir dir;
  const std::string peaks = dir.Write("peaks.csv", "raw\n16402.6\nabc\n");
  // Two faults of a table, a wrong header and a file that does not exist. The peaks file has a
  // fault too, and its message must be the single one shown in both cases.
  const std::string kTables[] = {dir.Write("mix.csv", "mass\n118.08\n"),
                                 (dir.Path() / "missing.csv").string()};
  for (const std::string& mix : kTables) {
    const HostRun result = RunInProcess(Calibrate(peaks, mix));
    EXPECT_EQ(result.code, kExitDataError) << mix;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("peaks.csv:3: the raw value 'abc' is not a number"),
              std::string::npos)
        << mix << " gave " << result.err;
  }
}

TEST(CalibrateCommandTest, CommandLineFaultsAreUsageErrors) {
  ScopedTempDir dir;
  // The cases that name an input as an output work on this copy, so a failing check would
  // overwrite the copy and not the bundled sample.
  const std::string peaksCopy = dir.Write("peaks.csv", ReadWholeFile(kSamplePeaks));
  struct TestCase {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The case with three constants gives no --model and is told that five are expected: the default
  // law is tof2. The window of --match-ppm excludes 0 and includes 100000, so both "0" and "1e6"
  // are refused.
  const TestCase kCases[] = {
      {{"calibrate", "--calibrants", "esi-tuning-mix", "--constants", kStartingConstants},
       "--peaks"},
      {{"calibrate", "--peaks", kSamplePeaks, "--constants", kStartingConstants}, "--calibrants"},
      {{"calibrate", "--peaks", kSamplePeaks, "--calibrants", "esi-tuning-mix"}, "--constants"},
      {{"calibrate", "--peaks", kSamplePeaks, "--calibrants", "esi-tuning-mix", "--model", "tof3",
        "--constants", kStartingConstants},
       "--model: 'tof3'"},
      {{"calibrate", "--peaks", kSamplePeaks, "--calibrants", "esi-tuning-mix", "--constants",
        "100,1500,0.02"},
       "--constants: 3 values given where 5 are expected"},
      {Calibrate(kSamplePeaks, "esi-tuning-mix", {"--match-ppm", "0"}), "--match-ppm: '0'"},
      {Calibrate(kSamplePeaks, "esi-tuning-mix", {"--match-ppm", "wide"}), "--match-ppm: 'wide'"},
      {Calibrate(kSamplePeaks, "esi-tuning-mix", {"--match-ppm", "1e6"}), "outside (0, 100000]"},
      // An output file that is an input is refused before anything is written.
      {Calibrate(peaksCopy, "esi-tuning-mix", {"--plot", peaksCopy}), "is the input file"},
      {Calibrate(peaksCopy, "esi-tuning-mix", {"--write-constants", peaksCopy}),
       "is the input file"},
  };
  for (const TestCase& test : kCases) {
    const HostRun result = RunInProcess(test.arguments);
    EXPECT_EQ(result.code, kExitUsageError) << test.message << ": " << result.err;
    EXPECT_NE(result.err.find(test.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(ReadWholeFile(peaksCopy), ReadWholeFile(kSamplePeaks)) << "the input is untouched";
}

TEST(CalibrateCommandTest, TooFewMatchesForAFitIsRefusedInTheUsersWords) {
  // Constants 5 % off put every calibrant far outside a 100 ppm window.
  std::vector<std::string> arguments =
      Calibrate(kSamplePeaks, "esi-tuning-mix", {"--match-ppm", "100"});
  // c2 is 1575 = 1.05 x 1500, so masses come out at 1 / 1.05^2, about 0.907 of their value. That
  // is some 93000 ppm low, against a window of 100 ppm.
  arguments[8] = "100,1575,0.02,0.0001,-2e-7";
  const HostRun result = RunInProcess(arguments);
  EXPECT_EQ(result.code, kExitQualityGate);
  EXPECT_NE(result.err.find("too few calibrants matched: 0 of 10 agree on a correction of the "
                            "starting law"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("widen --match-ppm"), std::string::npos) << result.err;
  // Without matches there is no fit to report, so standard output stays empty. A calibration
  // refused after its fit shares the exit code but still prints its report.
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace Tavix::Host
