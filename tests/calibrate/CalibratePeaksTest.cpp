// Gathering peaks while they are read: every peak in file order, and the peaks near the
// calibrants sorted exactly as one sort of them all, however the file is cut into chunks.
#include "host/calibrate/CalibratePeaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "host/HostTestSupport.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::ScopedTempDir;

constexpr double kNoIntensity = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
/// Chunk sizes from one peak at a time to the whole list at once.
const std::size_t kChunkSizes[] = {1, 2, 3, 7, 64, 100000};

/// Flight times with repeats, on both edges of the ranges {10, 20} and {30, 40}, one step
/// outside them, between them and beyond them.
std::vector<double> EdgeRaws() {
  std::vector<double> raws = {35.0, 20.0, 10.0, 15.0, 15.0, 25.0, 30.0, 40.0, 5.0,  45.0,
                              15.0, 35.0, 12.5, 39.0, 10.0, 20.0, 31.0, 11.0, 19.0, 30.0};
  raws.push_back(std::nextafter(10.0, -kInfinity));
  raws.push_back(std::nextafter(20.0, kInfinity));
  raws.push_back(std::nextafter(40.0, kInfinity));
  raws.push_back(std::nextafter(30.0, -kInfinity));
  return raws;
}

CollectedPeaks Collect(const std::vector<double>& raws, std::optional<std::vector<RawRange>> ranges,
                       std::size_t chunkSize) {
  PeakCollector collector(std::move(ranges), nullptr);
  std::vector<Peak> chunk;
  for (std::size_t i = 0; i < raws.size(); ++i) {
    chunk.push_back(Peak{raws[i], kNoIntensity, i + 2});
    if (chunk.size() == chunkSize || i + 1 == raws.size()) {
      collector.Add(chunk);
      chunk.clear();
    }
  }
  return std::move(collector).Finish();
}

TEST(CalibratePeaksTest, NearPeaksAreSortedAsOneSortOfThemAllForEveryChunking) {
  const std::vector<double> raws = EdgeRaws();
  const std::vector<RawRange> ranges = MergeRanges({{30.0, 40.0}, {10.0, 20.0}});
  const SortedPeaks expected(raws, ranges);
  ASSERT_GT(expected.Size(), 10U);
  for (const std::size_t chunkSize : kChunkSizes) {
    const CollectedPeaks peaks = Collect(raws, ranges, chunkSize);
    ASSERT_TRUE(peaks.nearRanges.has_value());
    ASSERT_EQ(peaks.near.size(), expected.Size()) << "chunks of " << chunkSize;
    for (std::size_t i = 0; i < expected.Size(); ++i) {
      EXPECT_EQ(peaks.near[i].raw, expected.Raw(i)) << "chunks of " << chunkSize << " at " << i;
      EXPECT_EQ(peaks.near[i].inputIndex, expected.InputIndex(i))
          << "chunks of " << chunkSize << " at " << i;
    }
    EXPECT_EQ(peaks.raws, raws);
    ASSERT_EQ(peaks.lines.size(), raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) EXPECT_EQ(peaks.lines.At(i), i + 2);
    // The bounds found on the way are those of every flight time.
    EXPECT_EQ(peaks.lowestRaw, *std::min_element(raws.begin(), raws.end()));
    EXPECT_EQ(peaks.highestRaw, *std::max_element(raws.begin(), raws.end()));
  }
}

TEST(CalibratePeaksTest, WithoutRangesEveryPeakIsKeptAndNoneSorted) {
  const std::vector<double> raws = EdgeRaws();
  const CollectedPeaks peaks = Collect(raws, std::nullopt, 3);
  EXPECT_FALSE(peaks.nearRanges.has_value());
  EXPECT_TRUE(peaks.near.empty());
  EXPECT_FALSE(peaks.firstVote.has_value());
  EXPECT_EQ(peaks.raws, raws);
  EXPECT_EQ(peaks.lowestRaw, *std::min_element(raws.begin(), raws.end()));
  EXPECT_EQ(peaks.highestRaw, *std::max_element(raws.begin(), raws.end()));
}

TEST(CalibratePeaksTest, ReadingGivesThePeaksLinesAndFaultsOfTheWholeFileReader) {
  ScopedTempDir dir;
  // A blank line: the lines are the file's, not a count of the peaks.
  const std::string good = dir.Write("good.csv", "raw,intensity\n12.5,1\n\n11,2\n40,0\n13,4\n");
  const std::vector<Peak> expected = ReadPeaksFile(good);
  for (const std::size_t chunkSize : kChunkSizes) {
    const CollectedPeaks peaks =
        ReadCalibratePeaks(good, std::vector<RawRange>{{10.0, 20.0}}, nullptr, chunkSize);
    ASSERT_EQ(peaks.raws.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(peaks.raws[i], expected[i].raw);
      EXPECT_EQ(peaks.lines.At(i), expected[i].line);
    }
    EXPECT_EQ(peaks.near.size(), 3U);
  }
  const std::string bad = dir.Write("bad.csv", "raw\n12.5\n13\nnope\n14\n");
  std::string expectedMessage;
  try {
    ReadPeaksFile(bad);
  } catch (const DataError& error) {
    expectedMessage = error.what();
  }
  ASSERT_NE(expectedMessage, "");
  for (const std::size_t chunkSize : kChunkSizes) {
    try {
      ReadCalibratePeaks(bad, std::vector<RawRange>{{10.0, 20.0}}, nullptr, chunkSize);
      ADD_FAILURE() << "no fault with chunks of " << chunkSize;
    } catch (const DataError& error) {
      EXPECT_EQ(std::string(error.what()), expectedMessage);
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
