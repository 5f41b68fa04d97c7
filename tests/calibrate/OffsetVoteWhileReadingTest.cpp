// The offset vote made chunk by chunk while the peaks are read gives the vote over the finished
// peaks, bit for bit, on peaks full of ties and window edges, or none when it cannot.
#include "host/calibrate/OffsetVoteWhileReading.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "calibrate/SyntheticAcquisition.h"

namespace Tavix::Host {
namespace {

using Testing::MakeTrickyPeaks;
using Testing::TestComponents;
using Testing::TrickyPeaks;
using Testing::TrueConstants;

constexpr TimeLawModel kModel = TimeLawModel::kTOF1;
constexpr double kSearchPpm = 1000.0;
constexpr double kBinPpm = 20.0;
/// The first sort's ranges: the search window and the margin matching adds.
constexpr double kSortPpm = 1050.0;
constexpr double kNoIntensity = std::numeric_limits<double>::quiet_NaN();

class OffsetVoteWhileReadingTest : public ::testing::Test {
 protected:
  /// The vote made while `raws` come in chunks of `chunkSize` with ranges of ±sortPpm.
  std::optional<OffsetVote> VoteWhileReading(const TrickyPeaks& peaks, std::size_t chunkSize,
                                             double sortPpm) {
    OffsetVoteWhileReading vote(peaks.referenceMasses, m_calibration, kSearchPpm, kBinPpm);
    PeakCollector collector(RangesNear(peaks.referenceMasses, m_calibration, sortPpm), &vote);
    std::vector<Peak> chunk;
    for (std::size_t i = 0; i < peaks.raws.size(); ++i) {
      chunk.push_back(Peak{peaks.raws[i], kNoIntensity, i + 2});
      if (chunk.size() == chunkSize || i + 1 == peaks.raws.size()) {
        collector.Add(chunk);
        chunk.clear();
      }
    }
    return std::move(collector).Finish().firstVote;
  }

  FittedChain m_calibration{kModel, TrueConstants(kModel), TestComponents()};
};

TEST_F(OffsetVoteWhileReadingTest, GivesTheVoteOverTheFinishedPeaksForEveryChunking) {
  const TrickyPeaks peaks = MakeTrickyPeaks(m_calibration, kSearchPpm, kSortPpm);
  const OffsetVote expected = VoteOffset(SortedPeaks(peaks.raws), peaks.referenceMasses,
                                         m_calibration, kSearchPpm, kBinPpm);
  // Both full sets fill a bin: the vote has to choose between bins of every calibrant.
  ASSERT_EQ(expected.calibrants, peaks.referenceMasses.size());
  for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{2}, std::size_t{5},
                                      std::size_t{97}, std::size_t{1000}, peaks.raws.size()}) {
    const std::optional<OffsetVote> vote = VoteWhileReading(peaks, chunkSize, kSortPpm);
    ASSERT_TRUE(vote.has_value()) << "chunks of " << chunkSize;
    EXPECT_EQ(vote->calibrants, expected.calibrants) << "chunks of " << chunkSize;
    EXPECT_EQ(vote->shiftPpm, expected.shiftPpm) << "chunks of " << chunkSize;
  }
}

TEST_F(OffsetVoteWhileReadingTest, CountsPeaksExactlyOnTheSearchWindowsEdges) {
  // The only peaks that agree lie exactly on the lower or the upper edges of the calibrants'
  // search windows, where the ppm test keeps some and drops others: the vote counts exactly the
  // ones it keeps.
  const std::vector<double> masses =
      MakeTrickyPeaks(m_calibration, kSearchPpm, kSortPpm).referenceMasses;
  const std::vector<RawRange> windows =
      WindowRawRanges(masses, m_calibration, MatchWindow{0.0, kSearchPpm});
  for (const bool lower : {true, false}) {
    TrickyPeaks peaks{masses, {}};
    for (const RawRange& bounds : windows) peaks.raws.push_back(lower ? bounds.low : bounds.high);
    const OffsetVote expected =
        VoteOffset(SortedPeaks(peaks.raws), masses, m_calibration, kSearchPpm, kBinPpm);
    ASSERT_GE(expected.calibrants, 2U) << (lower ? "lower" : "upper") << " edges";
    for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{3}, peaks.raws.size()}) {
      const std::optional<OffsetVote> vote = VoteWhileReading(peaks, chunkSize, kSortPpm);
      ASSERT_TRUE(vote.has_value()) << "chunks of " << chunkSize;
      EXPECT_EQ(vote->calibrants, expected.calibrants)
          << (lower ? "lower" : "upper") << " edges, chunks of " << chunkSize;
      EXPECT_EQ(vote->shiftPpm, expected.shiftPpm)
          << (lower ? "lower" : "upper") << " edges, chunks of " << chunkSize;
    }
  }
}

TEST_F(OffsetVoteWhileReadingTest, GivesNoVoteWhenThePeaksHeldLeaveOutPartOfAWindow) {
  const TrickyPeaks peaks = MakeTrickyPeaks(m_calibration, kSearchPpm, kSortPpm);
  // Ranges narrower than the search window: the finished peaks would sort the rest to vote.
  EXPECT_FALSE(VoteWhileReading(peaks, 64, kSearchPpm / 2.0).has_value());
}

}  // namespace
}  // namespace Tavix::Host
