// Tests of formatting in chunks on several threads: the text, its order, and failures.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host/text/BufferedOutput.h"
#include "host/text/ChunkedFormatting.h"

namespace Tavix::Host {
namespace {

/// Item i as text: its number and a line end, so that order, gaps and repeats all show.
void PutItems(std::size_t first, std::size_t last, BufferedOutput& piece) {
  for (std::size_t i = first; i < last; ++i) {
    piece.Append(std::to_string(i));
    piece.Append('\n');
  }
}

std::string ItemsText(std::size_t count) {
  BufferedOutput output;
  PutItems(0, count, output);
  return std::string(output.Text());
}

TEST(ChunkedFormattingTest, TextIsTheItemsInOrderWhateverThePlan) {
  struct TestCase {
    std::size_t count;  // items
    ChunkPlan plan;     // from, chunk items, threads
  };
  const TestCase kCases[] = {
      // One thread, or too few items: the caller formats alone.
      {1000, {0, 10, 1}},
      {1000, {5000, 10, 8}},
      // Workers, with chunks that divide the items evenly or leave a short last one, more
      // chunks than slots (2 per thread) so that slots are reused, and more threads than chunks.
      {1000, {0, 10, 2}},
      {1001, {0, 7, 3}},
      {20000, {0, 1, 8}},
      {64, {0, 16, 8}},
      {5, {0, 1, 16}},
      // No items at all.
      {0, {0, 1, 4}},
  };
  for (const TestCase& test : kCases) {
    std::ostringstream stream;
    BufferedOutput output(stream);
    FormatInChunks(test.count, PutItems, output, test.plan);
    output.Flush();
    EXPECT_EQ(stream.str(), ItemsText(test.count))
        << test.count << " items, chunks of " << test.plan.chunkItems << ", " << test.plan.threads
        << " threads";
  }
}

TEST(ChunkedFormattingTest, DefaultPlanFormatsLargeCountsInOrder) {
  constexpr std::size_t kItems = 200000;  // above the default's threshold
  std::ostringstream stream;
  BufferedOutput output(stream);
  FormatInChunks(kItems, PutItems, output);
  output.Flush();
  EXPECT_EQ(stream.str(), ItemsText(kItems));
}

// A failing chunk stops the others, and the exception reaches the caller once every worker has
// ended: a caller left waiting for the failed chunk would hang, and a worker left running would
// use the formatter after the caller's frame is gone (which the sanitizer builds catch).
TEST(ChunkedFormattingTest, AnExceptionOfAChunkReachesTheCaller) {
  struct TestCase {
    std::size_t failingItem;  // the chunk holding it throws
    unsigned threads;
  };
  const TestCase kCases[] = {{0, 4}, {5000, 4}, {99999, 8}, {5000, 1}};
  constexpr std::size_t kItems = 100000;
  constexpr std::size_t kChunkItems = 100;
  for (const TestCase& test : kCases) {
    const ChunkFormatter format = [&](std::size_t first, std::size_t last, BufferedOutput& piece) {
      if (first <= test.failingItem && test.failingItem < last) {
        throw std::runtime_error("chunk failed");
      }
      PutItems(first, last, piece);
    };
    std::ostringstream stream;
    BufferedOutput output(stream);
    EXPECT_THROW(FormatInChunks(kItems, format, output, {0, kChunkItems, test.threads}),
                 std::runtime_error)
        << "item " << test.failingItem << ", " << test.threads << " threads";
    // What reached the output is the chunks before the failing one, in order, or less.
    output.Flush();
    const std::string before = ItemsText(test.failingItem - test.failingItem % kChunkItems);
    EXPECT_EQ(before.compare(0, stream.str().size(), stream.str()), 0) << test.failingItem;
  }
}

}  // namespace
}  // namespace Tavix::Host
