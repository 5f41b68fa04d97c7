// The reference-count log (TAVIX_QMF_REFCOUNT_LOG) of a small scenario balances: every object
// created is destroyed and every AddRef has its Release. The log is read from the environment
// when the framework library loads, so the scenario runs in a child process.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hardening/RefCountLogCheck.h"
#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"

namespace Tavix::Testing {
namespace {

// Objects the scenario creates at the least: two factories with their type records, two
// components, a chain of five levels with its constants, boxed creation arguments, a checker,
// an exception. Fewer means the log was not written in full.
constexpr int kScenarioMinimumCreations = 20;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

/// Runs `program` with the log going to a file in a new temporary folder, which goes again;
/// returns the log, and the program's exit status (or -1) in `exitCode`.
std::string RunAndReadLog(const char* program, int& exitCode) {
  const TemporaryFolder folder;
  const std::string logPath = (folder.Path() / "refcount.log").string();
  exitCode = RunWithVariable(program, "TAVIX_QMF_REFCOUNT_LOG", logPath);
  return ReadFile(logPath);
}

TEST(RefCountLogTest, TheLogOfAHostScenarioBalances) {
  int exitCode = -1;
  const std::string log = RunAndReadLog(TAVIX_REFCOUNT_LOG_SCENARIO, exitCode);
  ASSERT_EQ(exitCode, 0) << "the scenario failed";

  RefCountLogSummary summary;
  const std::vector<std::string> problems = CheckRefCountLog(log, &summary);
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  EXPECT_GE(summary.creations, kScenarioMinimumCreations);
  EXPECT_EQ(summary.destructions, summary.creations);
  EXPECT_EQ(summary.releases, summary.addRefs);
}

TEST(RefCountLogTest, AReferenceKeptByFinalReleaseIsLoggedForTheObject) {
  int exitCode = 0;
  const std::string log = RunAndReadLog(TAVIX_KEPT_REFERENCE_SCENARIO, exitCode);

#ifdef NDEBUG
  EXPECT_EQ(exitCode, 0) << "the object was not left alive, or its kept reference failed";
#else
  EXPECT_EQ(exitCode, -1) << "the framework's assertion did not stop the scenario";
#endif
  // The entry is written before the assertion fires, so it is there in every build.
  const std::string entry = "qmf kept ";
  const std::size_t at = log.find(entry);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find(" 1 Tavix::Testing::SelfKeepingObject"), std::string::npos) << line;
  const std::vector<std::string> problems = CheckRefCountLog(log, nullptr);
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const std::string& problem) {
    return problem.find("FinalRelease kept a reference") != std::string::npos;
  })) << log;
}

TEST(RefCountLogTest, TheCheckFindsEveryKindOfImbalance) {
  struct TestCase {
    const char* log;      // a log, one line per event
    const char* problem;  // a text the first problem must contain; empty: no problem
  };
  const TestCase kCases[] = {
      // A complete life, and two objects whose lives interleave, one reusing a freed address.
      {"qmf create 0x1 0 -\nqmf addref 0x1 1 A\nqmf release 0x1 0 A\nqmf destroy 0x1 0 -\n", ""},
      {"qmf create 0x1 0 -\nqmf create 0x2 0 -\nqmf addref 0x1 1 A\nqmf addref 0x2 1 B\n"
       "qmf release 0x1 0 A\nqmf destroy 0x1 0 -\nqmf create 0x1 0 -\nqmf release 0x2 0 B\n"
       "qmf destroy 0x2 0 -\nqmf destroy 0x1 0 -\n",
       ""},
      // Leaks: an object never destroyed, or destroyed while still referenced.
      {"qmf create 0x1 0 -\nqmf addref 0x1 1 A\n", "never destroyed"},
      {"qmf create 0x1 0 -\nqmf addref 0x1 1 A\nqmf destroy 0x1 1 -\n", "with references"},
      // Counts off by one: a release without its AddRef, a count that jumps.
      {"qmf create 0x1 0 -\nqmf addref 0x1 1 A\nqmf release 0x1 0 A\nqmf release 0x1 0 A\n"
       "qmf destroy 0x1 0 -\n",
       "does not follow"},
      {"qmf create 0x1 0 -\nqmf addref 0x1 2 A\n", "does not follow"},
      // Use after destruction, and a second creation at a live address.
      {"qmf create 0x1 0 -\nqmf destroy 0x1 0 -\nqmf addref 0x1 1 A\n", "not alive"},
      {"qmf create 0x1 0 -\nqmf create 0x1 0 -\n", "created while alive"},
      // Lines that are not the log's.
      {"qmf create 0x1\n", "not a log line"},
      {"qmf copy 0x1 0 A\n", "unknown event"},
      // An object whose FinalRelease kept a reference is left alive.
      {"qmf create 0x1 0 -\nqmf addref 0x1 1 A\nqmf release 0x1 0 A\nqmf kept 0x1 1 A\n",
       "FinalRelease kept a reference"},
  };
  for (const TestCase& c : kCases) {
    const std::vector<std::string> problems = CheckRefCountLog(c.log, nullptr);
    if (*c.problem == '\0') {
      EXPECT_TRUE(problems.empty()) << c.log << " gave " << (problems.empty() ? "" : problems[0]);
    } else {
      ASSERT_FALSE(problems.empty()) << c.log;
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << c.log << " gave " << problems[0];
    }
  }
}

#ifndef _WIN32
TEST(RefCountLogTest, TheLogIsAppendedToNeverThroughALinkAndMadeForItsOwnerOnly) {
  const TemporaryFolder folder;
  const std::string previous = "qmf earlier run\n";
  // An existing log keeps what it holds: the new events follow it.
  const std::string kept = (folder.Path() / "kept.log").string();
  std::ofstream(kept) << previous;
  EXPECT_EQ(RunWithVariable(TAVIX_REFCOUNT_LOG_SCENARIO, "TAVIX_QMF_REFCOUNT_LOG", kept), 0);
  const std::string log = ReadFile(kept);
  EXPECT_EQ(log.rfind(previous, 0), 0U) << log.substr(0, 200);
  EXPECT_GT(log.size(), previous.size());

  // A new log is its owner's alone, whatever the umask lets through.
  const std::string made = (folder.Path() / "made.log").string();
  const mode_t umask = ::umask(0);
  EXPECT_EQ(RunWithVariable(TAVIX_REFCOUNT_LOG_SCENARIO, "TAVIX_QMF_REFCOUNT_LOG", made), 0);
  ::umask(umask);
  struct stat status {};
  ASSERT_EQ(::stat(made.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600U);

  // A link is not followed: the file it points to stays as it was, and the program still runs.
  const std::string target = (folder.Path() / "target.txt").string();
  std::ofstream(target) << "precious\n";
  const std::string link = (folder.Path() / "link.log").string();
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(RunWithVariable(TAVIX_REFCOUNT_LOG_SCENARIO, "TAVIX_QMF_REFCOUNT_LOG", link), 0);
  EXPECT_EQ(ReadFile(target), "precious\n");
}
#endif

}  // namespace
}  // namespace Tavix::Testing
