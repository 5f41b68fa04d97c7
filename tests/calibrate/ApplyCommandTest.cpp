// `tavix-calib apply` run in-process: raw,mz for every peak in file order, refused values as
// empty m/z, chunks, the HPC correction, and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "host/HostMain.h"
#include "host/HostTestSupport.h"
#include "host/ReferenceCalibration.h"
#include "host/apply/ApplyRun.h"
#include "host/io/ByteSource.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"
#include "support/FakeChain.h"

namespace Tavix::Host {
namespace {

using Testing::HostRun;
using Testing::ReadWholeFile;
using Testing::RunInProcess;
using Testing::ScopedTempDir;

// The same three TOF1 constants stand here twice, as numbers for ReferenceMass and as the text
// given to --constants. Change both together, or the expected masses describe another calibration
// than the one the command runs.
const std::vector<double> kConstants = {100.0, 1500.0, 0.02};
const std::string kConstantsText = "100,1500,0.02";
/// The m/z is written to 8 decimals (10 nDa): half of that is the rounding, and the module's
/// closed-form TOF1 inverse and the reference bisection in long double agree far closer.
constexpr double kMassTolerance = 0.5e-8 + 1e-12;

// The extra options go after the complete basic command line, so a test adds only what it is
// about. There is always an --out, so the test of a missing one builds its arguments by hand.
std::vector<std::string> Apply(const std::string& peaks, const std::string& out,
                               std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"apply",   "--peaks", peaks,         "--out",       out,
                                        "--model", "tof1",    "--constants", kConstantsText};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

/// The rows of an output file after its header: raw and m/z text.
std::vector<std::pair<std::string, std::string>> Rows(const std::string& text) {
  // Splits at the first comma, so a refused value's line "50," gives the pair "50" and an empty
  // text, which callers tell from a mass by empty().
  std::vector<std::pair<std::string, std::string>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "raw,mz");
  while (std::getline(in, line)) {
    const std::size_t comma = line.find(',');
    rows.emplace_back(line.substr(0, comma), line.substr(comma + 1));
  }
  return rows;
}

// EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns without a value and does
// not compile in a function that returns one.
double Number(const std::string& text) {
  double value = 0.0;
  EXPECT_EQ(ParseFiniteDouble(text, value), NumberStatus::kOk) << text;
  return value;
}

TEST(ApplyCommandTest, WritesEveryPeakInFileOrderWithItsMass) {
  ScopedTempDir dir;
  // The flight times are deliberately not ascending, so output sorted by raw value would fail. The
  // comment line, the trailing comment and the blank line must not count as peaks.
  const std::string peaks =
      dir.Write("peaks.csv",
                "# observed\nraw,intensity\n52563.87,100\n16402.615543,7  # betaine\n\n"
                "78424.8,2\n");
  const std::string out = (dir.Path() / "out.csv").string();
  const HostRun result = RunInProcess(Apply(peaks, out));
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Calibrated 3 peaks of " + peaks), std::string::npos) << result.out;
  const auto rows = Rows(ReadWholeFile(out));
  const std::vector<double> raws = {52563.87, 16402.615543, 78424.8};
  ASSERT_EQ(rows.size(), raws.size());
  for (std::size_t i = 0; i < raws.size(); ++i) {
    EXPECT_EQ(Number(rows[i].first), raws[i]);
    const double expected = static_cast<double>(Testing::ReferenceMass(kConstants, raws[i]));
    EXPECT_NEAR(Number(rows[i].second), expected, kMassTolerance) << i;
    // The length from the decimal point to the end counts the point itself: "118.08625505" has 12
    // characters with the point at index 3, so 12 - 3 = 9 for 8 decimals.
    EXPECT_EQ(rows[i].second.size() - rows[i].second.find('.'), 9U) << "8 decimals";
  }
}

/// The m/z text of a mass in [0, 2^53 / 10^8): the mass times 10^8 (one rounded product), rounded
/// half away from zero, as std::llround is specified to round, then the integer part, a point and
/// 8 decimals. The rounding is decided on the product's exact decimal expansion (a double below
/// 2^53 has at most 52 binary places, so 60 decimal places hold all of it), not by a C library's
/// llround: some of those add a half first and round 0.49999999999999994 up.
std::string ReferenceMassText(double mass) {
  const double product = mass * 1e8;
  char exact[128];
  const std::to_chars_result written =
      std::to_chars(exact, exact + sizeof exact, product, std::chars_format::fixed, 60);
  EXPECT_EQ(written.ec, std::errc()) << mass;
  const char* const point = std::find(exact, written.ptr, '.');
  std::uint64_t scaled = 0;
  std::from_chars(exact, point, scaled);
  if (point + 1 < written.ptr && point[1] >= '5') ++scaled;
  char text[32];
  char* end = std::to_chars(text, text + sizeof text, scaled / 100000000U).ptr;
  *end++ = '.';
  std::uint64_t fraction = scaled % 100000000U;
  for (int digit = 7; digit >= 0; --digit, fraction /= 10) {
    end[digit] = static_cast<char>('0' + fraction % 10);
  }
  return std::string(text, end + 8);
}

TEST(ApplyCommandTest, MassesAreRoundedHalfAwayFromZeroToEightDecimals) {
  // Through an identity chain the m/z is the raw value itself, so each case is a mass as written.
  const std::vector<double> masses = {
      // No decimals, one, all eight, leading zeros in the decimals.
      0.0, 1.0, 100.5, 1234.56789012, 0.00000001, 3000.00000009, 0.01,
      // Products that land on or next to a midpoint k + 0.5 after scaling: a midpoint is taken
      // up, and one ulp below it must not be.
      0.000000005, 0.000000015, 2.000000025, 0.49999999999999994, 0.5, 1.5e-8, 1e-9,
      std::nextafter(0.000000005, 0.0), std::nextafter(0.000000005, 1.0),
      // Carries through all decimals into the integer part.
      0.999999995, 99.999999996, 1e-300,
      // Up to the largest mass written this way (2^53 / 10^8 = 90071992.54740992).
      90071992.5, 90071992.54740991, 12345678.123456785};
  const TransformatorPtr chain = Tavix::Testing::AsTransformator(
      Tavix::Testing::MakeFake<Tavix::Testing::FakeTransformator>());
  std::string text = "raw\n";
  for (const double mass : masses) text += FormatShortest(mass) + "\n";
  TextByteSource peaks(text);
  std::ostringstream out;
  WriteCalibratedPeaks(peaks, "peaks.csv", chain, out);
  const auto rows = Rows(out.str());
  ASSERT_EQ(rows.size(), masses.size());
  for (std::size_t i = 0; i < masses.size(); ++i) {
    EXPECT_EQ(rows[i].second, ReferenceMassText(masses[i])) << FormatShortest(masses[i]);
  }
}

TEST(ApplyCommandTest, RefusedValuesGetAnEmptyMassAcrossChunks) {
  // More peaks than one chunk holds, with refused values in the first chunk and beyond it: the
  // flight time 50 ns lies before the 100 ns offset, and 90000 ns beyond the raw bounds.
  ScopedTempDir dir;
  std::string text = "raw\n";
  const std::size_t count = kApplyChunkPeaks + 1000;
  std::vector<double> raws;
  for (std::size_t i = 0; i < count; ++i) {
    // The ordinary values run from 20000 to 69990 in steps of 10 and then repeat, all inside the
    // bounds of 1 to 80000, so only the two values replaced below can be refused.
    double raw = 20000.0 + static_cast<double>(i % 5000) * 10.0;
    if (i == 7) raw = 50.0;
    if (i == kApplyChunkPeaks + 3) raw = 90000.0;
    raws.push_back(raw);
    // The rows are later compared with raws by exact equality, so the text written here has to
    // read back as the same double.
    text += FormatShortest(raw) + "\n";
  }
  const std::string peaks = dir.Write("peaks.csv", text);
  const std::string out = (dir.Path() / "out.csv").string();
  // The value 50 lies inside these bounds, so the two refusals have different causes: the law's
  // offset for one, the bounds for the other.
  const HostRun result = RunInProcess(Apply(peaks, out, {"--raw-bounds", "1,80000"}));
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  const auto rows = Rows(ReadWholeFile(out));
  ASSERT_EQ(rows.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    // Fatal, so that one missing or shifted row stops the loop instead of reporting a failure for
    // each of the rows after it.
    ASSERT_EQ(Number(rows[i].first), raws[i]) << i;
    const bool refused = i == 7 || i == kApplyChunkPeaks + 3;
    EXPECT_EQ(rows[i].second.empty(), refused) << i;
  }
  EXPECT_NE(result.out.find("2 refused"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("warning: 2 raw values were refused"), std::string::npos);
  EXPECT_NE(result.err.find(peaks + ":9: "), std::string::npos)
      << "names the first: " << result.err;
}

// One peak, and one refused: the summary and the warning say so in the singular.
TEST(ApplyCommandTest, ASinglePeakIsCountedInTheSingular) {
  ScopedTempDir dir;
  const std::string peaks = dir.Write("peaks.csv", "raw\n50\n");
  const std::string out = (dir.Path() / "out.csv").string();
  const HostRun result = RunInProcess(Apply(peaks, out));
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  EXPECT_NE(result.out.find("Calibrated 1 peak of " + peaks + " into "), std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("warning: 1 raw value was refused by the calibration chain"),
            std::string::npos)
      << result.err;
}

TEST(ApplyCommandTest, TheHpcCorrectionIsApplied) {
  ScopedTempDir dir;
  const std::string peaks = dir.Write("peaks.csv", "raw\n52563.87\n");
  const std::string plain = (dir.Path() / "plain.csv").string();
  const std::string corrected = (dir.Path() / "hpc.csv").string();
  ASSERT_EQ(RunInProcess(Apply(peaks, plain)).code, kExitSuccess);
  ASSERT_EQ(RunInProcess(Apply(peaks, corrected, {"--hpc", "2,0,0"})).code, kExitSuccess);
  // The expectation comes from the uncorrected output, so both figures carry the rounding to 8
  // decimals and the tolerance is doubled. At m/z 1000 a shift of 2 ppm is 0.002, far above that
  // tolerance of about 1e-8.
  const double mass = Number(Rows(ReadWholeFile(plain))[0].second);
  // m / (1 + 2e-6): 2 ppm lower.
  EXPECT_NEAR(Number(Rows(ReadWholeFile(corrected))[0].second), mass / (1.0 + 2e-6),
              2.0 * kMassTolerance);
}

TEST(ApplyCommandTest, FaultsLeaveNoOutputAndTheInputUntouched) {
  ScopedTempDir dir;
  const std::string good = dir.Write("peaks.csv", "raw\n52563.87\n");
  // A valid peak precedes the malformed one, so the check that no output exists also covers a
  // fault met after a peak has been read.
  const std::string bad = dir.Write("bad.csv", "raw\n52563.87\nabc\n");
  const std::string out = (dir.Path() / "out.csv").string();

  HostRun result = RunInProcess(Apply(bad, out));
  EXPECT_EQ(result.code, kExitDataError);
  EXPECT_NE(result.err.find("bad.csv:3: the raw value 'abc' is not a number"), std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));

  // The output is the input, also through a link (where the system makes symbolic links).
  const std::filesystem::path link = dir.Path() / "link.csv";
  std::vector<std::string> targets = {good};
  std::error_code linkError;
  // The overload with an error code reports a failure instead of throwing, so the direct path is
  // still tested where links cannot be made.
  std::filesystem::create_symlink(good, link, linkError);
  if (!linkError) targets.push_back(link.string());
  for (const std::string& target : targets) {
    result = RunInProcess(Apply(good, target));
    EXPECT_EQ(result.code, kExitUsageError) << target;
    EXPECT_NE(result.err.find("is the input file"), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadWholeFile(good), "raw\n52563.87\n");

  result =
      RunInProcess({"apply", "--peaks", good, "--model", "tof1", "--constants", kConstantsText});
  EXPECT_EQ(result.code, kExitUsageError);
  EXPECT_NE(result.err.find("--out"), std::string::npos) << result.err;
  // The lower bound exceeds the upper one. No earlier run in this test may have left the output
  // file, so its absence at the end holds for them all.
  result = RunInProcess(Apply(good, out, {"--raw-bounds", "9,1"}));
  EXPECT_EQ(result.code, kExitUsageError);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace Tavix::Host
