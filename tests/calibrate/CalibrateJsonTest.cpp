// Tests of the calibrate JSON: numbers spelled as the report's JSON spells them, figures that are
// not finite as strings, values that do not exist as null, and the fields in their order.
#include "host/calibrate/CalibrateJson.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"

namespace Tavix::Host {
namespace {

using Json = nlohmann::ordered_json;

// Checks the text that FormatCalibrateJson makes from one CalibrateResult filled in by hand; no
// calibration runs, so the figures need not agree with one another. The first two tests look for
// whole lines of the text, because parsing would lose how a number was spelled. The last one
// parses the text instead, to compare key order and a few values. The sample's odd figures and the
// expected lines belong together: a change to one needs a change to the other.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// A small finished run: one calibrant used, one without a peak.
CalibrateResult SampleResult() {
  CalibrateResult result;
  result.peaksSource = "peaks.csv";
  result.peakCount = 2;
  result.calibrantsSource = "mix";
  result.model = TimeLawModel::kTOF1;
  result.startingConstants = {100.0, 1500.0, 0.02};
  // In doubles 0.1 + 0.2 is 0.30000000000000004, not 0.3, so a writer that rounds to fewer than 17
  // digits fails the line expected for this constant.
  result.fittedConstants = {99.5, 1500.25, 0.1 + 0.2};
  result.startWindowPpm = 1000.0;
  result.vote.shiftPpm = -3.8e-07;
  result.vote.calibrants = 1;
  // Two windows, the number the field order test expects as matching.rounds; no round count is set
  // here by itself.
  result.windowsPpm = {20.0, 50.0};
  result.converged = true;
  CalibrantResult used;
  used.name = "betaine";
  used.referenceMass = 118.08625505;
  used.line = 2;
  used.status = CalibrantResult::Status::kUsed;
  used.raw = 16402.5;
  used.peakLine = 3;
  used.peaksInWindow = 1;
  used.massBefore = 118.0;
  used.errorBeforePpm = -kInfinity;
  used.massAfter = 118.08625505;
  used.errorAfterPpm = 0.0;
  CalibrantResult unmatched;
  unmatched.name = "caffeine";
  unmatched.referenceMass = 195.0877;
  unmatched.line = 3;
  unmatched.status = CalibrantResult::Status::kUnmatched;
  unmatched.reason = "no peak in the window";
  // NaN stands for a missing value in these fields and is expected as null, while a NaN stdDev
  // below is expected as the string "NaN".
  unmatched.raw = unmatched.massBefore = unmatched.errorBeforePpm = kNaN;
  unmatched.massAfter = unmatched.errorAfterPpm = kNaN;
  result.calibrants = {used, unmatched};
  result.usedCount = 1;
  result.unmatchedCount = 1;
  result.before.stdDev = kNaN;
  result.before.stdDevPpm = kInfinity;
  // An ordinary finite number to the JSON: it must come out as -1, neither null nor a string.
  result.before.stdDevPpmUnbiased = -1.0;
  result.before.spread.median = -kInfinity;
  result.before.spread.mad = kNaN;
  result.after.stdDev = 1e-05;
  result.after.stdDevPpm = 2.0;
  result.after.stdDevPpmUnbiased = 3.0;
  result.after.degreesOfFreedomUsed = 3;
  result.after.spread.median = 0.5;
  result.after.spread.mad = 0.25;
  result.leaveOneOutPpm = kNaN;
  result.chain = {"Tavix.CCO.Transformation.TOF1CalibrationFunction"};
  return result;
}

/// Whether `json` holds `line` as one whole line.
::testing::AssertionResult HasLine(const std::string& json, const std::string& line) {
  // The newlines on both sides make indentation and the trailing comma part of the match, so a
  // line without a comma also shows that its field comes last in its object. The text's very first
  // line can't be found this way.
  if (json.find("\n" + line + "\n") != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no line '" << line << "' in\n" << json;
}

TEST(CalibrateJsonTest, NumbersAreInTheShortestFormAndNonFiniteFiguresAreStrings) {
  const std::string json = FormatCalibrateJson(SampleResult(), {});
  struct TestCase {
    const char* line;  // a whole line of the object
    const char* why;
  };
  const TestCase kCases[] = {
      // Integral values without ".0", the shortest text that reads back.
      {"    100,", "an integral starting constant"},
      {"    \"startWindowPpm\": 1000,", "an integral window"},
      {"    0.30000000000000004", "a constant that needs 17 digits"},
      {"    \"offsetVotePpm\": -3.8e-07,", "a value written with an exponent"},
      {"    \"stdDev\": 1e-05,", "the after figures' deviation"},
      // Figures that are not finite, as the report writes them.
      {"        \"errorPpm\": \"-Infinity\"", "a matched calibrant's infinite error"},
      {"    \"stdDev\": \"NaN\",", "a NaN deviation"},
      {"    \"stdDevPpm\": \"Infinity\",", "an infinite deviation"},
      {"    \"medianPpm\": \"-Infinity\",", "an infinite median"},
      {"    \"stdDevPpmUnbiased\": -1,", "the module's 'cannot be formed'"},
      // Values that do not exist.
      {"    \"madPpm\": null", "a MAD of no errors"},
      {"  \"leaveOneOutPpm\": null,", "too few calibrants to leave one out"},
      {"      \"raw\": null,", "an unmatched calibrant's peak"},
      {"      \"peakLine\": null,", "an unmatched calibrant's peak line"},
      {"        \"mass\": null,", "an unmatched calibrant's mass"},
      {"      \"reason\": null,", "a used calibrant's reason"},
  };
  for (const TestCase& test : kCases) EXPECT_TRUE(HasLine(json, test.line)) << test.why;
  // Catches integral values that no case lists, such as the used calibrant's massBefore of 118.0,
  // if they keep their ".0" ahead of a comma.
  EXPECT_EQ(json.find(".0,"), std::string::npos) << json;
  EXPECT_EQ(json.back(), '\n');
}

TEST(CalibrateJsonTest, AnInfiniteLeaveOneOutErrorIsAFigureNotAMissingValue) {
  CalibrateResult result = SampleResult();
  // The sample's NaN here gives null; infinity is a result and must stay visible as a string.
  result.leaveOneOutPpm = kInfinity;
  EXPECT_TRUE(HasLine(FormatCalibrateJson(result, {}), "  \"leaveOneOutPpm\": \"Infinity\","));
}

TEST(CalibrateJsonTest, TheObjectHoldsItsFieldsInTheirOrder) {
  // ordered_json keeps keys as they stand in the text; plain nlohmann::json would sort them by
  // name and hide their order. Text that is not valid JSON makes parse throw, which fails the
  // test.
  const Json object = Json::parse(FormatCalibrateJson(SampleResult(), {"a warning"}));
  std::vector<std::string> keys;
  for (const auto& field : object.items()) keys.push_back(field.key());
  EXPECT_EQ(keys, Testing::CalibrateJsonFieldOrder());
  std::vector<std::string> calibrantKeys;
  for (const auto& field : object["table"][0].items()) calibrantKeys.push_back(field.key());
  const std::vector<std::string> expectedCalibrantKeys = {
      "name",     "referenceMass", "line",      "status", "reason", "raw",
      "peakLine", "peaksInWindow", "ambiguous", "before", "after"};
  EXPECT_EQ(calibrantKeys, expectedCalibrantKeys);
  EXPECT_EQ(object["warnings"], Json::array({"a warning"}));
  EXPECT_EQ(object["matching"]["rounds"], 2);
  EXPECT_EQ(object["table"][1]["status"], "unmatched");
  EXPECT_EQ(object["table"][1]["reason"], "no peak in the window");
}

}  // namespace
}  // namespace Tavix::Host
