// Reading peaks on a second thread: every chunk in order, faults of the file and of the caller
// passed on, the reading thread always ended.
#include "host/calibrate/PeakReadAhead.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

std::string PeaksText(std::size_t count, std::size_t badLine = 0) {
  std::string text = "raw\n";
  for (std::size_t line = 2; line < count + 2; ++line) {
    text += line == badLine ? std::string("oops\n") : std::to_string(line) + ".5\n";
  }
  return text;
}

TEST(PeakReadAheadTest, HandsOverEveryPeakInFileOrderInBoundedChunks) {
  // With chunks of 8, these cover a file with only a header, one partial chunk (1 and 7) and whole
  // chunks with no remainder (64 gives 8, 1000 gives 125).
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000}}) {
    const std::string text = PeaksText(count);
    TextByteSource source(text);
    std::vector<double> raws;
    std::size_t largestChunk = 0;
    ReadPeaksAhead(source, "peaks.csv", 8, [&](const std::vector<Peak>& chunk) {
      largestChunk = std::max(largestChunk, chunk.size());
      for (const Peak& peak : chunk) {
        // Halves are exact in a double, so equality holds without a tolerance.
        EXPECT_EQ(peak.raw, static_cast<double>(peak.line) + 0.5);
        raws.push_back(peak.raw);
      }
    });
    // Fatal on a mismatch, because the loop below indexes `raws` up to `count`.
    ASSERT_EQ(raws.size(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(raws[i], static_cast<double>(i + 2) + 0.5);
    EXPECT_LE(largestChunk, 8U);
  }
}

TEST(PeakReadAheadTest, AFaultOfTheFileComesAfterTheChunksBeforeIt) {
  const std::string text = PeaksText(100, 50);
  TextByteSource source(text);
  std::size_t consumed = 0;
  try {
    ReadPeaksAhead(source, "peaks.csv", 8,
                   [&](const std::vector<Peak>& chunk) { consumed += chunk.size(); });
    FAIL() << "no error";
  } catch (const DataError& error) {
    EXPECT_STREQ(error.what(), "peaks.csv:50: the raw value 'oops' is not a number");
  }
  // Lines 2..49 hold 48 peaks: six whole chunks of 8, all consumed before the fault.
  EXPECT_EQ(consumed, 48U);
}

TEST(PeakReadAheadTest, AFaultOfTheCallerStopsTheReading) {
  const std::string text = PeaksText(100000);
  TextByteSource source(text);
  std::size_t chunks = 0;
  // The file would fill 6250 chunks of 16, so the throw at the third comes with nearly all of it
  // unread.
  EXPECT_THROW(ReadPeaksAhead(source, "peaks.csv", 16,
                              [&](const std::vector<Peak>&) {
                                // Counting before the throw means a further call would leave
                                // `chunks` at 4.
                                if (++chunks == 3) throw std::runtime_error("disk full");
                              }),
               std::runtime_error);
  EXPECT_EQ(chunks, 3U) << "nothing is consumed after the caller's fault";
}

}  // namespace
}  // namespace Tavix::Host
