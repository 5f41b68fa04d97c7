// Tests of the points-file reader through the program under POSIX resource limits and devices:
// input without line ends (a device, an endless pipe, a huge sparse file) fails at line one in
// little memory, and running out of memory is said in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "host/HostTestSupport.h"
#include "host/io/LineReader.h"

namespace Tavix::Host {
namespace {

using Testing::ProgramOptions;
using Testing::ProgramResult;
using Testing::ScopedTempDir;

constexpr const char* kProgram = TAVIX_CALIB_PROGRAM;
/// An address space in which the program runs with room to spare on a small input, and which a
/// table of a few million points does not fit (about 24 bytes per point, twice while it grows).
constexpr std::size_t kSmallAddressSpace = 64 * 1024 * 1024;
/// Points of the table that does not fit kSmallAddressSpace.
constexpr std::size_t kTooManyPoints = 4000000;

TEST(PointsFileLimitsTest, ProgramFailsAtLineOneOnInputWithoutLineEndsInLittleMemory) {
  // A device, and a 2 GiB one-line file (sparse: it takes no room on the disk).
  const ScopedTempDir temp;
  const std::string hugeLine = (temp.Path() / "huge-line.csv").string();
  { std::ofstream create(hugeLine, std::ios::binary); }
  constexpr off_t kHugeSize = off_t{2} * 1024 * 1024 * 1024;
  ASSERT_EQ(::truncate(hugeLine.c_str(), kHugeSize), 0);
  struct TestCase {
    std::string points;  // the --points argument
    std::string input;   // standard input
    std::string name;    // how the message names it
  };
  const TestCase kCases[] = {
      {"/dev/zero", "/dev/null", "/dev/zero"},
      {"-", "/dev/zero", "standard input"},
      {hugeLine, "/dev/null", hugeLine},
  };
  for (const TestCase& test : kCases) {
    ProgramOptions options;
    options.standardInput = test.input;
    // Sanitizers reserve terabytes of address space: there the limit would measure them.
    options.addressSpaceLimit = Testing::kUnderSanitizer ? 0 : kSmallAddressSpace;
    const ProgramResult result = Testing::RunProgram(
        kProgram, {"report", "--points", test.points, "--model", "tof1", "--constants", "1,2,3"},
        options);
    EXPECT_EQ(result.exitCode, 1) << test.points;
    EXPECT_EQ(result.err, "tavix-calib: error: " + test.name + ":1: the line is longer than " +
                              std::to_string(kMaxLineLength) + " bytes\n");
    EXPECT_EQ(result.out, "") << test.points;
  }
}

TEST(PointsFileLimitsTest, ProgramOutOfMemoryWhileReadingSaysSoInOneLine) {
  if (Testing::kUnderSanitizer) GTEST_SKIP() << "an address-space limit measures the sanitizer";
  const ScopedTempDir temp;
  const std::string path = (temp.Path() / "many.csv").string();
  {
    std::ofstream file(path, std::ios::binary);
    file << "raw,reference\n";
    for (std::size_t i = 0; i < kTooManyPoints; ++i) file << "1,1\n";
  }
  ProgramOptions options;
  options.addressSpaceLimit = kSmallAddressSpace;
  const ProgramResult result = Testing::RunProgram(
      kProgram, {"report", "--points", path, "--model", "tof1", "--constants", "1,2,3"}, options);
  EXPECT_EQ(result.exitCode, 1);
  const std::string prefix = "tavix-calib: error: " + path + ":";
  const std::string reason = ": out of memory while reading the points\n";
  EXPECT_EQ(result.err.rfind(prefix, 0), 0U) << result.err;
  EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace Tavix::Host
