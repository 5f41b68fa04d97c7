// Tests of the line reader: line ends of every kind wherever the reads break the text, the
// encodings it refuses, and the bound on a line that keeps it from reading an endless source.
#include "host/io/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::ChunkedSource;
using Testing::EndlessSource;

/// Read sizes that put the ends of reads on every byte of a short text, and one that reads it
/// whole.
constexpr std::size_t kChunkSizes[] = {1, 2, 3, 5, 64 * 1024};

std::vector<std::string> ReadAllLines(ByteSource& source) {
  LineReader reader(source, "t.csv");
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) {
    lines.emplace_back(line);
    EXPECT_EQ(reader.LineNumber(), lines.size());
  }
  return lines;
}

/// The message of the DataError that reading all of `text` throws; empty when none is thrown.
std::string FailureOf(ByteSource& source) {
  try {
    ReadAllLines(source);
  } catch (const DataError& error) {
    return error.what();
  }
  return std::string();
}

TEST(LineReaderTest, SplitsAtEveryKindOfLineEndWhereverTheReadsEnd) {
  struct TestCase {
    std::string text;                // whole input
    std::vector<std::string> lines;  // expected lines, without their ends
  };
  const TestCase kCases[] = {
      // Unix, Windows and old-Mac line ends, and a mix of them; each counts as one line end.
      {"a\nbb\n", {"a", "bb"}},
      {"a\r\nbb\r\n", {"a", "bb"}},
      {"a\rbb\r", {"a", "bb"}},
      {"a\r\n\rb\n\nc\r", {"a", "", "b", "", "c"}},
      // "\r\r\n" is a lone '\r' and then "\r\n": two line ends.
      {"a\r\r\nb", {"a", "", "b"}},
      // The last line needs no line end; nothing at all is no line.
      {"a\nlast", {"a", "last"}},
      {"", {}},
      {"\n", {""}},
      // A UTF-8 byte-order mark is skipped once, at the start only.
      {"\xEF\xBB\xBFraw\n\xEF\xBB\xBFx\n", {"raw", "\xEF\xBB\xBFx"}},
      {"\xEF\xBB\xBF", {}},
      // Other bytes pass unchanged, NUL included.
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  for (const TestCase& test : kCases) {
    for (const std::size_t chunk : kChunkSizes) {
      ChunkedSource source(test.text, chunk);
      EXPECT_EQ(ReadAllLines(source), test.lines) << "chunks of " << chunk << ": " << test.text;
    }
  }
}

TEST(LineReaderTest, TakesALineOfTheLimitAndRefusesALongerOneNamingIt) {
  const std::string longest(kMaxLineLength, 'x');
  for (const char* end : {"\n", "\r\n", "\r", ""}) {
    const std::string accepted = "a\n" + longest + end;
    ChunkedSource whole(accepted, 4096);
    const std::vector<std::string> lines = ReadAllLines(whole);
    ASSERT_EQ(lines.size(), 2U) << "line end " << end;
    EXPECT_EQ(lines[1], longest);

    const std::string refused = "a\n\n" + longest + "y" + end + "b\n";
    ChunkedSource source(refused, 4096);
    EXPECT_EQ(FailureOf(source),
              "t.csv:3: the line is longer than " + std::to_string(kMaxLineLength) + " bytes")
        << "line end " << end;
  }
}

TEST(LineReaderTest, StopsEarlyOnASourceWithoutLineEnds) {
  // A device or a huge one-line file: the reader gives up after about one line's worth.
  const std::size_t kMostBytesRead = 4 * kMaxLineLength;
  struct TestCase {
    const char* prefix;  // what comes before the endless filler
    char filler;
    const char* message;  // expected message
  };
  const TestCase kCases[] = {
      {"", '\0', "t.csv:1: the line is longer than"},
      {"", 'x', "t.csv:1: the line is longer than"},
      {"raw,reference\n1,2\n", '7', "t.csv:3: the line is longer than"},
  };
  for (const TestCase& test : kCases) {
    EndlessSource source(test.prefix, test.filler);
    EXPECT_EQ(FailureOf(source).rfind(test.message, 0), 0U) << test.prefix;
    EXPECT_LE(source.BytesRead(), kMostBytesRead) << test.prefix;
  }
}

TEST(LineReaderTest, RefusesUtf16AtLineOne) {
  const std::string kMessage = "t.csv:1: UTF-16 is not supported; save the file as UTF-8";
  const std::string kCases[] = {
      // With a byte-order mark, little and big endian.
      std::string("\xFF\xFEr\0a\0w\0\n\0", 10),
      std::string("\xFE\xFF\0r\0a\0w\0\n", 10),
      // Without one: the NUL byte beside every ASCII character.
      std::string("r\0a\0w\0\n\0", 8),
      std::string("\0r\0a\0w\0\n", 8),
      std::string("#\0\n\0", 4),
  };
  for (const std::string& text : kCases) {
    for (const std::size_t chunk : kChunkSizes) {
      ChunkedSource source(text, chunk);
      EXPECT_EQ(FailureOf(source), kMessage) << "chunks of " << chunk;
    }
  }
}

TEST(LineReaderTest, ReadingAheadKeepsTheLinesAndHandsOnTheRestUnchanged) {
  // After the first lines, the reader reads ahead (as a caller does to see whether the rest is
  // small), then either goes on line by line or hands the rest on as bytes.
  constexpr std::size_t kWholeText = std::size_t{1} << 20;
  const std::string kTexts[] = {"h\na\r\nbb\rc\n\nd", "h\r\n\r\r\nx\r", "h\rlast"};
  for (const std::string& text : kTexts) {
    ChunkedSource reference(text, text.size());
    const std::vector<std::string> expected = ReadAllLines(reference);
    for (const std::size_t chunk : kChunkSizes) {
      for (const std::size_t ahead : {std::size_t{0}, std::size_t{1}, std::size_t{3}, kWholeText}) {
        ChunkedSource source(text, chunk);
        LineReader reader(source, "t.csv");
        std::string_view line;
        ASSERT_TRUE(reader.Next(line));
        std::vector<std::string> lines{std::string(line)};
        reader.ReadAhead(ahead);
        while (reader.Next(line)) lines.emplace_back(line);
        EXPECT_EQ(lines, expected) << "chunks of " << chunk << ", " << ahead << " ahead";

        ChunkedSource again(text, chunk);
        LineReader handing(again, "t.csv");
        ASSERT_TRUE(handing.Next(line));
        const std::size_t firstEnd = text.find_first_of("\r\n");
        const std::size_t restStart = firstEnd + (text.compare(firstEnd, 2, "\r\n") == 0 ? 2 : 1);
        const bool wholeRestRead = handing.ReadAhead(ahead);
        std::string rest;
        char bytes[2];
        while (const std::size_t count = handing.ReadRest(bytes, sizeof bytes)) {
          rest.append(bytes, count);
        }
        EXPECT_EQ(rest, text.substr(restStart)) << "chunks of " << chunk << ", " << ahead;
        EXPECT_TRUE(ahead < text.size() || wholeRestRead) << "chunks of " << chunk;
      }
    }
  }
}

/// Gives a text, then fails to read.
class SourceThatFailsAtItsEnd final : public ByteSource {
 public:
  explicit SourceThatFailsAtItsEnd(std::string_view text) : m_text(text) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    const std::size_t count = m_text.Read(buffer, capacity);
    if (count == 0) throw DataError("t.csv: read failed");
    return count;
  }

 private:
  TextByteSource m_text;
};

TEST(LineReaderTest, AFailureWhileReadingAheadComesOutAfterTheLinesBeforeIt) {
  SourceThatFailsAtItsEnd source("h\na\nb\nunfinished");
  LineReader reader(source, "t.csv");
  std::string_view line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_TRUE(reader.ReadAhead(1 << 20));  // all there is before the failure is in the buffer
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "a");
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "b");
  EXPECT_THROW(reader.Next(line), DataError);
}

}  // namespace
}  // namespace Tavix::Host
