// A calibrate run that sorts and votes while its peaks are read reports exactly what a run that
// reads them first does: every number, the text, the JSON object and the warnings.
#include "host/calibrate/CalibrateRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "calibrate/SyntheticAcquisition.h"
#include "host/HostTestSupport.h"
#include "host/calibrate/CalibrateJson.h"
#include "host/calibrate/CalibrateText.h"
#include "host/calibrate/CalibrateWarnings.h"

namespace Tavix::Host {
namespace {

using Testing::MakeTrickyPeaks;
using Testing::PeaksFileText;
using Testing::ScopedTempDir;
using Testing::TestComponents;
using Testing::TrickyPeaks;
using Testing::TrueConstants;

constexpr TimeLawModel kModel = TimeLawModel::kTOF1;

/// Everything a run shows.
struct Shown {
  std::string text;
  std::string json;
  std::vector<std::string> warnings;
};

Shown Show(const CalibrateResult& result) {
  const std::vector<std::string> warnings = CollectCalibrateWarnings(result);
  return Shown{FormatCalibrateText(result), FormatCalibrateJson(result, warnings), warnings};
}

TEST(CalibrateRunTest, ReadingAheadReportsWhatReadingFirstDoesOnPeaksFullOfTiesAndEdges) {
  struct TestCase {
    double matchPpm;      // the starting window
    bool rejectOutliers;  // the robust rule on or off
  };
  const TestCase kCases[] = {
      // Both full sets of peaks in the window: the vote decides between them.
      {1000.0, true},
      {1000.0, false},
      // A narrower window, whose edges the tricky peaks do not sit on.
      {400.0, true},
  };
  ScopedTempDir dir;
  for (const TestCase& test : kCases) {
    CalibrateRequest request;
    request.model = kModel;
    request.constants = TrueConstants(kModel);
    request.matchPpm = test.matchPpm;
    request.rejectOutliers = test.rejectOutliers;
    FittedChain start(kModel, request.constants, TestComponents());
    const TrickyPeaks peaks =
        MakeTrickyPeaks(start, test.matchPpm, test.matchPpm + kMinimumWindowPpm);
    request.peaksPath = dir.Write("peaks.csv", PeaksFileText(peaks.raws));
    std::vector<Calibrant> calibrants;
    for (std::size_t i = 0; i < peaks.referenceMasses.size(); ++i) {
      calibrants.push_back(Calibrant{"c" + std::to_string(i + 1), peaks.referenceMasses[i], i + 2});
    }

    const CalibrateResult first =
        RunCalibrate(request, ReadCalibratePeaks(request.peaksPath, std::nullopt, nullptr),
                     calibrants, "mix.csv", TestComponents());
    ASSERT_GT(first.usedCount, 0U);
    const Shown expected = Show(first);
    for (const std::size_t chunkPeaks : {std::size_t{3}, std::size_t{64}, std::size_t{100000}}) {
      const CalibrateReadAhead ahead(request, calibrants, TestComponents());
      CollectedPeaks read = ReadCalibratePeaks(request.peaksPath, ahead.NearRanges(),
                                               ahead.RunConsumer(), chunkPeaks);
      // The work was done while reading, so the run below does not redo it.
      ASSERT_TRUE(read.nearRanges.has_value());
      ASSERT_TRUE(read.firstVote.has_value());
      const Shown shown =
          Show(RunCalibrate(request, std::move(read), calibrants, "mix.csv", TestComponents()));
      EXPECT_EQ(shown.text, expected.text) << test.matchPpm << " ppm, chunks of " << chunkPeaks;
      EXPECT_EQ(shown.json, expected.json) << test.matchPpm << " ppm, chunks of " << chunkPeaks;
      EXPECT_EQ(shown.warnings, expected.warnings)
          << test.matchPpm << " ppm, chunks of " << chunkPeaks;
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
