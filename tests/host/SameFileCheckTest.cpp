// Tests of the check that an output is none of the input files.
#include "host/io/SameFileCheck.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Testing::ScopedTempDir;

// Checks that an output path is refused with a UsageError when it leads to the same file as one of
// the inputs, however it is spelt or linked, and accepted when it does not. The first test runs a
// table of names against real files in a temporary folder. The second covers "-", which has no
// path to compare: ScopedStreamRedirect puts a known file behind the standard stream, and
// ThrowsUsageError turns the outcome into a bool that outlives the redirect.
TEST(SameFileCheckTest, OutputThatIsAnInputByAnyNameIsRefused) {
  struct TestCase {
    const char* what;
    const char* output;  // relative to the temporary folder
    bool refused;
  };
  const TestCase kCases[] = {
      {"the input's own path", "points.csv", true},
      {"the input spelt another way", "./sub/../points.csv", true},
      {"a symbolic link to the input", "link.csv", true},
      {"a hard link to the input", "hard.csv", true},
      {"the second input", "peaks.csv", true},
      {"another file with the same content", "copy.csv", false},
      {"a file that does not exist yet", "new.svg", false},
      {"a folder", "sub", false},
  };
  const ScopedTempDir temp;
  const std::string points = temp.Write("points.csv", "raw,reference\n");
  const std::string peaks = temp.Write("peaks.csv", "peaks\n");
  temp.Write("copy.csv", "raw,reference\n");
  // Needed by two cases: as an output itself, and because "./sub/../points.csv" resolves only
  // while "sub" exists.
  fs::create_directory(temp.Path() / "sub");
  // A relative link target is resolved from the link's own folder, so the bare name reaches
  // points.csv whatever the working directory is.
  fs::create_symlink("points.csv", temp.Path() / "link.csv");
  fs::create_hard_link(points, temp.Path() / "hard.csv");
  for (const TestCase& test : kCases) {
    const std::string output = (temp.Path() / test.output).string();
    try {
      RefuseOutputThatIsAnInput("--plot", output, {points, peaks});
      EXPECT_FALSE(test.refused) << test.what;
    } catch (const UsageError& error) {
      EXPECT_TRUE(test.refused) << test.what << ": " << error.what();
      // rfind from position 0 can match only at the start, so 0 means the message begins with the
      // option and the output as the caller spelt it, for example link.csv and not its target.
      EXPECT_EQ(std::string(error.what()).rfind("--plot: '" + output + "' is the input file '", 0),
                0U)
          << error.what();
    }
  }
  // Inputs that do not exist are no file at all: the reader will say so.
  EXPECT_NO_THROW(RefuseOutputThatIsAnInput("--plot", points, {(temp.Path() / "gone").string()}));
}

bool ThrowsUsageError(const std::string& output, const std::string& input) {
  try {
    RefuseOutputThatIsAnInput("--plot", output, {input});
    return false;
  } catch (const UsageError&) {
    return true;
  }
}

/// Points a standard stream of this process at a file for the scope's lifetime.
class ScopedStreamRedirect {
 public:
  // The stream is duplicated in the initialiser list, before dup2 closes its old descriptor. The
  // opened descriptor can then be closed, as the stream keeps the file open.
  ScopedStreamRedirect(int stream, const std::string& path, int flags)
      : m_stream(stream), m_saved(::dup(stream)) {
    const int file = ::open(path.c_str(), flags);
    ::dup2(file, stream);
    ::close(file);
  }
  ~ScopedStreamRedirect() {
    ::dup2(m_saved, m_stream);
    ::close(m_saved);
  }
  // A copy would restore the stream and close m_saved a second time.
  ScopedStreamRedirect(const ScopedStreamRedirect&) = delete;
  ScopedStreamRedirect& operator=(const ScopedStreamRedirect&) = delete;

 private:
  int m_stream;
  int m_saved;
};

TEST(SameFileCheckTest, DashIsStandardInputAsAnInputAndStandardOutputAsAnOutput) {
  const ScopedTempDir temp;
  const std::string points = temp.Write("points.csv", "raw,reference\n");
  const std::string other = temp.Write("other.csv", "raw,reference\n");
  // Results are kept and checked after the redirects end, since GoogleTest prints failures to
  // standard output.
  bool inputRefused = false;
  bool otherInputRefused = false;
  {
    const ScopedStreamRedirect input(STDIN_FILENO, points, O_RDONLY);
    inputRefused = ThrowsUsageError(points, "-");
    otherInputRefused = ThrowsUsageError(other, "-");
  }
  bool outputRefused = false;
  {
    // Without O_TRUNC the input keeps its content.
    const ScopedStreamRedirect output(STDOUT_FILENO, points, O_WRONLY | O_APPEND);
    outputRefused = ThrowsUsageError("-", points);
  }
  // Both streams on one device (as on one terminal): reading and writing it harms nothing.
  bool deviceRefused = true;
  {
    const ScopedStreamRedirect input(STDIN_FILENO, "/dev/null", O_RDONLY);
    const ScopedStreamRedirect output(STDOUT_FILENO, "/dev/null", O_WRONLY);
    deviceRefused = ThrowsUsageError("-", "-");
  }
  EXPECT_TRUE(inputRefused) << "standard input reads the output";
  EXPECT_FALSE(otherInputRefused);
  EXPECT_TRUE(outputRefused) << "standard output writes the input";
  EXPECT_FALSE(deviceRefused) << "standard input and output on one device";
}

}  // namespace
}  // namespace Tavix::Host
