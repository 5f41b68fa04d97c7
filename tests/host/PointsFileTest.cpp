// Tests of the points-file parser: the accepted forms of the format and one message per fault.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/io/LineReader.h"
#include "host/report/PointsFile.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::ProgramOptions;
using Testing::ProgramResult;
using Testing::ScopedTempDir;

constexpr const char* kProgram = TAVIX_CALIB_PROGRAM;
const std::string kSamplePath = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix.csv";

/// The points of a text in memory.
PointTable ReadPointsText(std::string_view text, const std::string& sourceName) {
  TextByteSource source(text);
  return ReadPoints(source, sourceName);
}

/// Gives a text, then runs out of memory, as the allocator would while the points grow.
class SourceThatRunsOutOfMemory final : public ByteSource {
 public:
  explicit SourceThatRunsOutOfMemory(std::string_view text) : m_text(text) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    const std::size_t count = m_text.Read(buffer, capacity);
    if (count == 0) throw std::bad_alloc();
    return count;
  }

 private:
  TextByteSource m_text;
};

TEST(PointsFileTest, AcceptsCommentsBlankLinesSpacesAndLineEndings) {
  struct TestCase {
    const char* text;                        // whole file
    std::vector<CalibrationPoint> expected;  // raw, reference, line
  };
  const TestCase kCases[] = {
      // The plain form.
      {"raw,reference\n100,118.5\n200,322\n", {{100.0, 118.5, 2}, {200.0, 322.0, 3}}},
      // Comments: whole lines, trailing ones, on the header, and lines that become blank.
      {"# made by hand\nraw,reference # header\n100,118.5 # betaine\n#200,322\n   # only\n",
       {{100.0, 118.5, 3}}},
      // Blank lines anywhere, spaces and tabs around fields, no final newline.
      {"\n\n  raw , reference  \n\n\t100\t,\t 118.5 \n\n200,322",
       {{100.0, 118.5, 5}, {200.0, 322.0, 7}}},
      // Windows line endings and a UTF-8 byte-order mark.
      {"\xEF\xBB\xBFraw,reference\r\n100,118.5\r\n", {{100.0, 118.5, 2}}},
      // Old-Mac line ends, alone and mixed with the others; each is one line.
      {"raw,reference\r100,118.5\r\r200,322\r", {{100.0, 118.5, 2}, {200.0, 322.0, 4}}},
      {"raw,reference\r\n100,118.5\r200,322\n", {{100.0, 118.5, 2}, {200.0, 322.0, 3}}},
      // Number forms from_chars reads: exponents, a leading '+', negative raw values, no
      // leading digit.
      {"raw,reference\n1.5e4,+1e2\n-3,.5\n", {{15000.0, 100.0, 2}, {-3.0, 0.5, 3}}},
      // Lines just off the plain "<number>,<number>" form: a comment right after a number, a
      // '+', a trailing tab, a negative zero.
      {"raw,reference\n1,2#c\n3,+4\n-0,.5\t\n", {{1.0, 2.0, 2}, {3.0, 4.0, 3}, {-0.0, 0.5, 4}}},
      // A header with no points is a valid file: how many points suffice is decided later.
      {"raw,reference\n", {}},
  };
  for (const TestCase& test : kCases) {
    PointTable points;
    ASSERT_NO_THROW(points = ReadPointsText(test.text, "mix.csv")) << test.text;
    ASSERT_EQ(points.size(), test.expected.size()) << test.text;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].raw, test.expected[i].raw) << test.text << " point " << i;
      EXPECT_EQ(points[i].referenceMass, test.expected[i].referenceMass) << test.text;
      EXPECT_EQ(points[i].line, test.expected[i].line) << test.text << " point " << i;
    }
  }
}

TEST(PointsFileTest, PlainAndSpacedLinesReadTheSameBits) {
  // Lines in the plain form a program writes are read in one pass; with blanks around the fields
  // they take the general path. Both must give the same doubles, to the last bit.
  std::mt19937_64 generator(20261223);
  std::uniform_real_distribution<double> exponent(-300.0, 300.0);
  std::string plain = "raw,reference\n";
  std::string spaced = "raw,reference\n";
  constexpr int kLines = 2000;
  constexpr int kDigitForms = 3;  // shortest, 17 significant digits, scientific
  char first[64];
  char second[64];
  for (int i = 0; i < kLines; ++i) {
    const double raw = std::pow(10.0, exponent(generator)) * (i % 2 == 0 ? 1.0 : -1.0);
    const double reference = std::pow(10.0, exponent(generator));
    switch (i % kDigitForms) {
      case 0:
        *std::to_chars(first, first + sizeof first - 1, raw).ptr = '\0';
        *std::to_chars(second, second + sizeof second - 1, reference).ptr = '\0';
        break;
      case 1:
        std::snprintf(first, sizeof first, "%.17g", raw);
        std::snprintf(second, sizeof second, "%.17g", reference);
        break;
      default:
        std::snprintf(first, sizeof first, "%.25e", raw);
        std::snprintf(second, sizeof second, "%.3E", reference);
        break;
    }
    plain += std::string(first) + "," + second + "\n";
    spaced += std::string(" ") + first + "\t, " + second + " \n";
  }
  const PointTable fast = ReadPointsText(plain, "plain.csv");
  const PointTable general = ReadPointsText(spaced, "spaced.csv");
  ASSERT_EQ(fast.size(), static_cast<std::size_t>(kLines));
  ASSERT_EQ(general.size(), fast.size());
  for (std::size_t i = 0; i < fast.size(); ++i) {
    EXPECT_EQ(std::memcmp(&fast.raws[i], &general.raws[i], sizeof(double)), 0) << "line " << i + 2;
    EXPECT_EQ(std::memcmp(&fast.referenceMasses[i], &general.referenceMasses[i], sizeof(double)), 0)
        << "line " << i + 2;
    EXPECT_EQ(fast[i].line, general[i].line);
  }
}

TEST(PointsFileTest, RefusesEveryFaultWithFileLineAndReason) {
  struct TestCase {
    std::string text;     // whole file
    const char* message;  // expected start of the message: file and line
    const char* reason;   // substring naming the fault
  };
  const TestCase kCases[] = {
      // No content at all, or comments only.
      {"", "mix.csv: ", "empty"},
      {"# nothing\n\n", "mix.csv: ", "empty"},
      // Wrong headers: other names, order, case, a third column, data before the header.
      {"mass,time\n1,2\n", "mix.csv:1: ", "expected the header 'raw,reference'"},
      {"reference,raw\n", "mix.csv:1: ", "header"},
      {"Raw,Reference\n", "mix.csv:1: ", "header"},
      {"raw,reference,charge\n", "mix.csv:1: ", "header"},
      {"# c\n100,118\n", "mix.csv:2: ", "header"},
      // Missing and extra columns, empty fields.
      {"raw,reference\n100\n", "mix.csv:2: ", "reference column is missing"},
      {"raw,reference\n100,118,1\n", "mix.csv:2: ", "3 fields"},
      {"raw,reference\n,118\n", "mix.csv:2: ", "raw value is missing"},
      {"raw,reference\n100,\n", "mix.csv:2: ", "reference mass is missing"},
      // Fields that are no number, in any locale's sense, and non-finite ones.
      {"raw,reference\n100,118\nabc,118\n", "mix.csv:3: ", "'abc' is not a number"},
      {"raw,reference\n1 00,118\n", "mix.csv:2: ", "is not a number"},
      // A semicolon is no separator: the line holds one field.
      {"raw,reference\n100;118\n", "mix.csv:2: ", "reference column is missing"},
      {"raw,reference\n0x10,118\n", "mix.csv:2: ", "not a number"},
      {"raw,reference\n+-1,118\n", "mix.csv:2: ", "not a number"},
      {"raw,reference\ninf,118\n", "mix.csv:2: ", "not a finite number"},
      {"raw,reference\n100,nan\n", "mix.csv:2: ", "not a finite number"},
      {"raw,reference\n1e999,118\n", "mix.csv:2: ", "out of the range"},
      // Reference masses that are not positive.
      {"raw,reference\n100,0\n", "mix.csv:2: ", "is not positive"},
      {"raw,reference\n100,-118\n", "mix.csv:2: ", "is not positive"},
      // Line numbers count blank and comment lines, and "\r\n" endings once.
      {"\r\n# c\r\nraw,reference\r\n\r\n100,x\r\n", "mix.csv:5: ", "'x'"},
      // Control bytes are shown escaped, so the message stays one printable line.
      {"raw,reference\n1\x01,118\n", "mix.csv:2: ", "'1\\x01'"},
      // UTF-16 text, with or without a byte-order mark, is named as such.
      {std::string("\xFF\xFEr\0a\0w\0", 8),
       "mix.csv:1: ", "UTF-16 is not supported; save the file as UTF-8"},
      {std::string("\0r\0a\0w\0,", 8), "mix.csv:1: ", "UTF-16 is not supported"},
  };
  for (const TestCase& test : kCases) {
    try {
      ReadPointsText(test.text, "mix.csv");
      ADD_FAILURE() << "accepted: " << test.text;
    } catch (const DataError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(test.message, 0), 0U) << test.text << " gave " << message;
      EXPECT_NE(message.find(test.reason), std::string::npos) << test.text << " gave " << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

TEST(PointsFileTest, QuotesOnlyTheStartOfAVeryLongField) {
  const std::string text = "raw,reference\n" + std::string(10000, '7') + "x,118\n";
  try {
    ReadPointsText(text, "mix.csv");
    ADD_FAILURE() << "accepted a 10001-character field";
  } catch (const DataError& error) {
    const std::string message = error.what();
    EXPECT_LT(message.size(), 200U) << message;
    EXPECT_NE(message.find("...'"), std::string::npos) << message;
  }
}

TEST(PointsFileTest, RefusesALineOverTheLimitNamingIt) {
  const std::string text = "raw,reference\n100,118\n" + std::string(kMaxLineLength, ' ') + "1,2\n";
  try {
    ReadPointsText(text, "mix.csv");
    ADD_FAILURE() << "accepted a line of " << kMaxLineLength + 3 << " bytes";
  } catch (const DataError& error) {
    EXPECT_EQ(std::string(error.what()),
              "mix.csv:3: the line is longer than " + std::to_string(kMaxLineLength) + " bytes");
  }
}

TEST(PointsFileTest, ReadingAFileThatCannotBeReadNamesItAndTheReason) {
  const ScopedTempDir temp;
  const std::filesystem::path folder = temp.Path();
  struct TestCase {
    std::string path;    // what is read
    const char* reason;  // substring of the system's reason
  };
  const TestCase kCases[] = {
      {(folder / "no-such-file.csv").string(), "No such file"},
      {folder.string(), "Is a directory"},
  };
  for (const TestCase& test : kCases) {
    try {
      ReadPoints(test.path);
      ADD_FAILURE() << "read " << test.path;
    } catch (const DataError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(test.path + ": ", 0), 0U) << message;
      EXPECT_NE(message.find(test.reason), std::string::npos) << message;
    }
  }
}

TEST(PointsFileTest, ReadsTheFileItIsGiven) {
  const ScopedTempDir temp;
  const std::string path = temp.Write("points.csv", "raw,reference\n16402.6,118.08625505\n");
  const PointTable points = ReadPoints(path);
  ASSERT_EQ(points.size(), 1U);
  EXPECT_EQ(points[0].raw, 16402.6);
  EXPECT_EQ(points[0].referenceMass, 118.08625505);
}

TEST(PointsFileTest, RunningOutOfMemoryNamesTheLineAndWhatWasRead) {
  SourceThatRunsOutOfMemory source("raw,reference\n100,118\n200,322\n");
  try {
    ReadPoints(source, "mix.csv");
    ADD_FAILURE() << "no error";
  } catch (const DataError& error) {
    EXPECT_EQ(std::string(error.what()), "mix.csv:3: out of memory while reading the points");
  }
}

TEST(PointsFileTest, ProgramReadsThePointsFromStandardInput) {
  const std::vector<std::string> common = {"--model", "tof2", "--fit", "--json"};
  std::vector<std::string> fromFile = {"report", "--points", kSamplePath};
  fromFile.insert(fromFile.end(), common.begin(), common.end());
  std::vector<std::string> fromInput = {"report", "--points", "-"};
  fromInput.insert(fromInput.end(), common.begin(), common.end());
  ProgramOptions options;
  options.standardInput = kSamplePath;

  const ProgramResult expected = Testing::RunProgram(kProgram, fromFile);
  const ProgramResult result = Testing::RunProgram(kProgram, fromInput, options);
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, expected.out);
  EXPECT_NE(result.out.find("\"points\""), std::string::npos) << result.out;

  // The text report and errors name standard input by that name.
  const ProgramResult text = Testing::RunProgram(
      kProgram, {"report", "--points", "-", "--model", "tof2", "--fit"}, options);
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out.rfind("Calibration report: standard input (10 points)\n", 0), 0U) << text.out;
  const ScopedTempDir temp;
  options.standardInput = temp.Write("bad.csv", "raw,reference\n100,x\n");
  const ProgramResult bad = Testing::RunProgram(kProgram, fromInput, options);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err,
            "tavix-calib: error: standard input:2: the reference mass 'x' is not a number\n");
  EXPECT_EQ(bad.out, "");
}

}  // namespace
}  // namespace Tavix::Host
