// Tests of reading the points in blocks on several threads: for every text, and however the
// source gives its bytes, the same points (value bits, line numbers) or the same first message
// as reading it line by line on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/io/LineReader.h"
#include "host/report/PointsFile.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

constexpr const char* kName = "mix.csv";

/// What the source does after the last byte of its text.
enum class SourceEnd { kEnd, kReadError, kOutOfMemory };

/// A text given in reads of 1 to `maxRead` bytes (as a pipe gives them), then an end, a read
/// error or a lack of memory.
class ChoppySource final : public ByteSource {
 public:
  ChoppySource(std::string_view text, std::size_t maxRead, unsigned seed, SourceEnd end,
               std::uint64_t sizeHint = 0)
      : m_rest(text), m_maxRead(maxRead), m_generator(seed), m_end(end), m_sizeHint(sizeHint) {}

  std::uint64_t SizeHint() const override { return m_sizeHint; }

  std::size_t Read(char* buffer, std::size_t capacity) override {
    if (m_rest.empty()) {
      if (m_end == SourceEnd::kReadError) throw DataError(std::string(kName) + ": read failed");
      if (m_end == SourceEnd::kOutOfMemory) throw std::bad_alloc();
      return 0;
    }
    std::uniform_int_distribution<std::size_t> size(1, m_maxRead);
    const std::size_t count = std::min({capacity, m_rest.size(), size(m_generator)});
    std::memcpy(buffer, m_rest.data(), count);
    m_rest.remove_prefix(count);
    return count;
  }

 private:
  std::string_view m_rest;
  std::size_t m_maxRead;
  std::mt19937 m_generator;
  SourceEnd m_end;
  std::uint64_t m_sizeHint;
};

/// The points read, or the message of the failure.
struct Outcome {
  std::vector<CalibrationPoint> points;
  std::string message;
};

/// The points read from `source` by `plan` as records, or the message of the failure.
Outcome Read(ByteSource& source, const PointsReadingPlan& plan) {
  Outcome outcome;
  try {
    const PointTable table = ReadPoints(source, kName, plan);
    for (const PointResult point : table) {
      outcome.points.push_back({point.raw, point.referenceMass, point.line});
    }
  } catch (const DataError& error) {
    outcome.message = error.what();
  }
  return outcome;
}

/// Reading line by line on the calling thread, the reference.
Outcome ReadLineByLine(std::string_view text, SourceEnd end) {
  ChoppySource source(text, std::size_t{1} << 20, 1, end);
  return Read(source, PointsReadingPlan{});
}

/// A plan that always takes the block path, with `blockSize` and `workers` (none: the calling
/// thread parses the blocks).
PointsReadingPlan BlockPlan(std::size_t blockSize, unsigned workers) {
  PointsReadingPlan plan;
  plan.blockSize = blockSize;
  plan.workers = workers;
  plan.callerParsesBlocks = true;
  plan.sequentialUpTo = 0;
  return plan;
}

/// Whether both outcomes are the same message, or the same points to the last bit.
::testing::AssertionResult SameOutcome(const Outcome& expected, const Outcome& actual) {
  if (expected.message != actual.message) {
    return ::testing::AssertionFailure()
           << "expected '" << expected.message << "', got '" << actual.message << "'";
  }
  if (expected.points.size() != actual.points.size()) {
    return ::testing::AssertionFailure()
           << expected.points.size() << " points expected, got " << actual.points.size();
  }
  for (std::size_t i = 0; i < expected.points.size(); ++i) {
    const CalibrationPoint& a = expected.points[i];
    const CalibrationPoint& b = actual.points[i];
    if (std::memcmp(&a.raw, &b.raw, sizeof a.raw) != 0 ||
        std::memcmp(&a.referenceMass, &b.referenceMass, sizeof a.referenceMass) != 0 ||
        a.line != b.line) {
      return ::testing::AssertionFailure()
             << "point " << i << ": expected " << a.raw << "," << a.referenceMass << " at line "
             << a.line << ", got " << b.raw << "," << b.referenceMass << " at line " << b.line;
    }
  }
  return ::testing::AssertionSuccess();
}

/// Shows a text's line ends and control bytes, for a failure's message.
std::string Visible(std::string_view text) {
  constexpr std::size_t kShown = 200;
  std::string shown;
  for (const char c : text.substr(0, kShown)) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += c;
    }
  }
  return text.size() > kShown ? shown + "..." : shown;
}

/// A line of `length` bytes that is a good point when short enough: blanks, then "1,2".
std::string LineOfLength(std::size_t length) { return std::string(length - 3, ' ') + "1,2"; }

TEST(PointsReadingTest, EveryFaultAtEveryBlockBoundaryGivesTheSameFirstMessage) {
  // Good lines before each fault, so that with block sizes from 1 byte on the fault and its
  // line end fall at every place of a block; each fault is followed by a later one, which must
  // not come out instead.
  const std::string before = "# made by hand\r\nraw,reference\n100,118.5\r\n\n 2e2 , 322 # c\r";
  const std::string after = "\n5,6\nabc,1\n";
  const std::string kFaults[] = {
      "100",                             // the reference column is missing
      "100,118,1",                       // 3 fields
      ",118",                            // the raw value is missing
      "100,",                            // the reference mass is missing
      "abc,118",                         // not a number
      "1 00,118",                        // not a number, on the general path
      "0x10,118",                        // not a number, from_chars stops early
      "inf,118",                         // not finite
      "100,nan",                         // not finite
      "1e999,118",                       // out of range
      "100,0",                           // not positive
      "100,-118 # c",                    // not positive, on the general path
      "1\x01,118",                       // a control byte, shown escaped
      LineOfLength(kMaxLineLength + 1),  // too long
  };
  for (const std::string& fault : kFaults) {
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
      const std::string text = before + lineEnd + fault + after;
      const Outcome expected = ReadLineByLine(text, SourceEnd::kEnd);
      // The "\r" that ends line 5 and a "\n" are one line end; any other end makes a blank line.
      const std::string faultLine = std::string(lineEnd) == "\n" ? "6" : "7";
      ASSERT_EQ(expected.message.find("mix.csv:" + faultLine + ": "), 0U) << expected.message;
      const std::size_t longest = fault.size() > kMaxLineLength ? 4 : before.size() + 4;
      for (std::size_t blockSize = 1; blockSize <= longest; ++blockSize) {
        for (const unsigned workers : {0U, 1U, 3U}) {
          ChoppySource source(text, 1 + blockSize % 5, static_cast<unsigned>(blockSize),
                              SourceEnd::kEnd);
          EXPECT_TRUE(SameOutcome(expected, Read(source, BlockPlan(blockSize, workers))))
              << Visible(text) << " in blocks of " << blockSize << " on " << workers;
        }
      }
      // Blocks larger than the longest line, which hold it whole.
      ChoppySource source(text, 1 << 16, 7, SourceEnd::kEnd);
      EXPECT_TRUE(SameOutcome(expected, Read(source, BlockPlan(kMaxLineLength + 9, 2))))
          << Visible(text);
    }
  }
}

TEST(PointsReadingTest, LineEndsSplitAcrossBlocksCountAsOnTheCallingThread) {
  struct TestCase {
    const char* what;
    std::string text;
  };
  const TestCase kCases[] = {
      {"\\r\\n at every place", "raw,reference\r\n1,2\r\n\r\n3,4\r\n# c\r\n5,6\r\n7,8"},
      {"only \\r, no \\n at all", "raw,reference\r1,2\r\r3,4\r# c\r5,6\r"},
      {"\\r\\r\\n, \\n\\r and \\r last", "raw,reference\r\r\n1,2\n\r3,4\r\n\r"},
      {"a UTF-8 byte-order mark and comments before the header",
       "\xEF\xBB\xBF# c\n\n raw , reference # h\n1,2\n3,4"},
      {"a header and nothing more", "raw,reference"},
      {"a header and blank lines", "raw,reference\n\n\r\n\r  \t\n"},
      {"lines of the longest length, and a line end after each",
       "raw,reference\n" + LineOfLength(kMaxLineLength) + "\r\n" + LineOfLength(kMaxLineLength) +
           "\r" + LineOfLength(kMaxLineLength)},
      {"the longest line with a \\r last", "raw,reference\n" + LineOfLength(kMaxLineLength) + "\r"},
      {"a line one too long, last", "raw,reference\n1,2\n" + LineOfLength(kMaxLineLength + 1)},
      {"a line one too long, then its \\r",
       "raw,reference\n1,2\n" + LineOfLength(kMaxLineLength + 1) + "\r"},
      {"a line far too long", "raw,reference\n1,2\n" + std::string(3 * kMaxLineLength, '7')},
  };
  for (const TestCase& test : kCases) {
    const Outcome expected = ReadLineByLine(test.text, SourceEnd::kEnd);
    const bool hasLongLines = test.text.size() > kMaxLineLength;
    constexpr std::size_t kBlockSizes[] = {1, 2, 3, 5, 8, 13, 64, 4096, 200000};
    for (const std::size_t blockSize : kBlockSizes) {
      if (hasLongLines && blockSize < 5) continue;  // a long line in 1-byte blocks: slow only
      for (const unsigned workers : {0U, 1U, 2U, 8U}) {
        ChoppySource source(test.text, 1 + blockSize % 11, static_cast<unsigned>(workers),
                            SourceEnd::kEnd);
        EXPECT_TRUE(SameOutcome(expected, Read(source, BlockPlan(blockSize, workers))))
            << test.what << " in blocks of " << blockSize << " on " << workers;
      }
    }
  }
}

TEST(PointsReadingTest, AFailingSourceComesOutAfterTheLinesReadBeforeIt) {
  // A read error or a lack of memory after the last byte: the lines before it are read first,
  // and a fault among them is the message; else the source's failure, at the last line read.
  const std::string kTexts[] = {
      "raw,reference\n100,118\n200,322\n",
      "raw,reference\n100,118\n200,322",    // the unfinished last line is not read
      "raw,reference\n100,118\n200,322\r",  // nor one whose "\r\n" may go on
      "raw,reference\n100,118\nx,322\n",    // a fault before the failure
      "raw,reference\n100,118\n" + LineOfLength(kMaxLineLength + 1),  // too long before it
  };
  for (const std::string& text : kTexts) {
    for (const SourceEnd end : {SourceEnd::kReadError, SourceEnd::kOutOfMemory}) {
      const Outcome expected = ReadLineByLine(text, end);
      ASSERT_FALSE(expected.message.empty()) << Visible(text);
      PointsReadingPlan plans[] = {BlockPlan(1, 1), BlockPlan(4, 2), BlockPlan(4096, 3),
                                   DefaultPointsReadingPlan()};
      for (const PointsReadingPlan& plan : plans) {
        ChoppySource source(text, 9, 3, end);
        EXPECT_TRUE(SameOutcome(expected, Read(source, plan)))
            << Visible(text) << " in blocks of " << plan.blockSize;
      }
    }
  }
  // Where memory runs out, the message names the last line read, as one thread names it.
  EXPECT_EQ(ReadLineByLine(kTexts[0], SourceEnd::kOutOfMemory).message,
            "mix.csv:3: out of memory while reading the points");
}

/// Random lines of a points file after its header: good lines of several forms, comments,
/// blank lines, the line ends of `lineEnd`, and now and then a bad field or a line near the
/// longest length.
template <class LineEnd>
std::string RandomRows(std::mt19937_64& generator, bool withFaults, LineEnd&& lineEnd) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> lineCount(0, 300);
  std::uniform_real_distribution<double> value(-1e4, 1e4);
  const char* const kBad[] = {"1",   "1,2,3", ",2",    "1,",      "a,2",   "1,b",
                              "1,0", "1,-2",  "inf,1", "1e999,2", "0x1,2", "1;2"};
  std::string text;
  const int lines = lineCount(generator);
  for (int i = 0; i < lines; ++i) {
    const int kind = percent(generator);
    const std::string raw = std::to_string(value(generator));
    const std::string mass = std::to_string(std::abs(value(generator)) + 0.5);
    if (kind < 55) {
      text += raw + "," + mass;
    } else if (kind < 65) {
      text += " " + raw + "\t, " + mass + " # c";
    } else if (kind < 72) {
      text += "+" + mass + "," + mass + "e-2";
    } else if (kind < 80) {
      text += "# comment " + raw;
    } else if (kind < 92) {
      text += percent(generator) < 50 ? "" : " \t ";
    } else if (kind < 96 || !withFaults) {
      text += raw + "," + mass + "#";
    } else if (kind < 99) {
      text += kBad[static_cast<std::size_t>(percent(generator)) % std::size(kBad)];
    } else {
      text += LineOfLength(kMaxLineLength - 1 + static_cast<std::size_t>(percent(generator) % 3));
    }
    if (i + 1 < lines || percent(generator) < 80) text += lineEnd();
  }
  return text;
}

/// A random points file: a byte-order mark and a comment or not, the header, RandomRows; one
/// line end throughout, or any mix.
std::string RandomText(std::mt19937_64& generator, bool withFaults) {
  std::uniform_int_distribution<int> percent(0, 99);
  const char* const kLineEnds[] = {"\n", "\r\n", "\r"};
  const int style = percent(generator) % 4;  // 3: any mix
  const auto lineEnd = [&] { return kLineEnds[style == 3 ? percent(generator) % 3 : style]; };
  std::string text = percent(generator) < 10 ? "\xEF\xBB\xBF" : "";
  if (percent(generator) < 30) text += std::string("# points") + lineEnd();
  text +=
      std::string(percent(generator) < 20 ? " raw , reference # h" : "raw,reference") + lineEnd();
  return text + RandomRows(generator, withFaults, lineEnd);
}

TEST(PointsReadingTest, RandomTextsReadTheSameInBlocksOnAnyNumberOfThreads) {
  std::mt19937_64 generator(20261223);
  constexpr int kTexts = 400;
  int failed = 0;
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = RandomText(generator, i % 4 != 0);
    const Outcome expected = ReadLineByLine(text, SourceEnd::kEnd);
    failed += expected.message.empty() ? 0 : 1;
    const bool hasLongLines = text.size() > kMaxLineLength;
    constexpr std::size_t kBlockSizes[] = {1, 7, 64, 1000, 70000};
    for (const std::size_t blockSize : kBlockSizes) {
      if (hasLongLines && blockSize < 64) continue;  // a long line in tiny blocks: slow only
      const unsigned workers = static_cast<unsigned>(static_cast<std::size_t>(i) + blockSize) % 7;
      ChoppySource source(text, 1 + static_cast<std::size_t>(i) % 97, static_cast<unsigned>(i),
                          SourceEnd::kEnd);
      ASSERT_TRUE(SameOutcome(expected, Read(source, BlockPlan(blockSize, workers))))
          << "text " << i << " in blocks of " << blockSize << " on " << workers << ": "
          << Visible(text);
    }
    // From a source of short reads, in blocks and line by line.
    for (const PointsReadingPlan& plan : {BlockPlan(5, 3), PointsReadingPlan{}}) {
      ChoppySource source(text, 13, static_cast<unsigned>(i), SourceEnd::kEnd);
      ASSERT_TRUE(SameOutcome(expected, Read(source, plan)))
          << "text " << i << " in reads of 13 bytes, blocks of " << plan.blockSize << ": "
          << Visible(text);
    }
  }
  // Both kinds of outcome were compared many times.
  EXPECT_GT(failed, kTexts / 10);
  EXPECT_LT(failed, kTexts * 9 / 10);
}

TEST(PointsReadingTest, ALargeTextReadsTheSameByTheDefaultPlan) {
  // Large enough for the default plan to parse on several threads, in many blocks.
  std::mt19937_64 generator(15);
  std::string text = "raw,reference\n";
  while (text.size() < 3 * 1024 * 1024) {
    text += RandomRows(generator, false, [] { return "\r\n"; }) + "\n";
  }
  const Outcome expected = ReadLineByLine(text, SourceEnd::kEnd);
  ASSERT_EQ(expected.message, "");
  ASSERT_GT(expected.points.size(), 50000U);
  ChoppySource whole(text, std::size_t{1} << 20, 2, SourceEnd::kEnd);
  EXPECT_TRUE(SameOutcome(expected, Read(whole, DefaultPointsReadingPlan())));
  ChoppySource piped(text, 65536, 3, SourceEnd::kEnd);
  EXPECT_TRUE(SameOutcome(expected, Read(piped, BlockPlan(100000, 8))));

  // A fault near the end, after blocks that were all fine.
  const std::string faulty = text + "1,2\n3,x\n4,5\n";
  const Outcome expectedFault = ReadLineByLine(faulty, SourceEnd::kEnd);
  ASSERT_NE(expectedFault.message, "");
  ChoppySource source(faulty, std::size_t{1} << 20, 4, SourceEnd::kEnd);
  EXPECT_TRUE(SameOutcome(expectedFault, Read(source, DefaultPointsReadingPlan())));
}

// A source that knows its size lets the reader make room for all its points after the first
// block; a size that is wrong changes nothing but that room.
TEST(PointsReadingTest, TheSourcesSizeOnlyMakesRoomForThePoints) {
  std::string text = "raw,reference\n";
  std::size_t count = 0;
  for (; text.size() < 400000; ++count) {
    text += std::to_string(10000 + count % 90000) + ".123456," + std::to_string(100 + count % 900) +
            ".654321\n";
  }
  const Outcome expected = ReadLineByLine(text, SourceEnd::kEnd);
  ASSERT_EQ(expected.points.size(), count);
  const std::uint64_t size = text.size();
  for (const std::uint64_t hint : {std::uint64_t{0}, size, size / 10, size * 10, size * 1000}) {
    ChoppySource source(text, std::size_t{1} << 20, 6, SourceEnd::kEnd, hint);
    PointTable table;
    ASSERT_NO_THROW(table = ReadPoints(source, kName, BlockPlan(16384, 2))) << "hint " << hint;
    Outcome outcome;
    for (const PointResult point : table) {
      outcome.points.push_back({point.raw, point.referenceMass, point.line});
    }
    EXPECT_TRUE(SameOutcome(expected, outcome)) << "hint " << hint;
    if (hint == size) {
      // Rows of one length: the first block's share of the text gives the count, and the room
      // is that and a tenth more, not the double that growing point by point would reach.
      EXPECT_GE(table.raws.capacity(), count);
      EXPECT_LE(table.raws.capacity(), count + count / 8);
      EXPECT_EQ(table.referenceMasses.capacity(), table.raws.capacity());
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
