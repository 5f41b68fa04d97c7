// Tests of the "did you mean" search: which names count as close, and the phrasing of lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/ClosestNames.h"

namespace Tavix::Host {
namespace {

const std::vector<std::string> kOptions = {"--points", "--plot",       "--model", "--module-dir",
                                           "--fit",    "--raw-bounds", "--hpc",   "-h"};

TEST(ClosestNamesTest, FindsMisspellingsAndAbbreviationsButNotStrangers) {
  struct TestCase {
    std::string given;
    std::vector<std::string> expected;  // the closest, in the candidates' order
  };
  const TestCase kCases[] = {
      // One edit of each kind: deletion, insertion, replacement, swap of neighbours.
      {"--point", {"--points"}},
      {"--pointss", {"--points"}},
      {"--fix", {"--fit"}},
      {"--hcp", {"--hpc"}},
      // Case and the number of dashes do not count.
      {"--POINTS", {"--points"}},
      {"-plot", {"--plot"}},
      // Two edits are allowed from eight characters on, not below.
      {"--rwa-bound", {"--raw-bounds"}},
      {"--pionst", {}},
      // A start of a name stands for it; a start of two names gives both.
      {"--raw", {"--raw-bounds"}},
      {"--mod", {"--model", "--module-dir"}},
      // Nothing near: no suggestion, also for names too short to edit and for long input.
      {"--frobnicate", {}},
      {"-p", {"--points", "--plot"}},
      {"-x", {}},
      {"--", {}},
      {"", {}},
      {std::string(100000, 'p'), {}},
  };
  for (const TestCase& test : kCases) {
    EXPECT_EQ(ClosestNames(test.given, kOptions), test.expected) << test.given;
  }
}

TEST(ClosestNamesTest, OnlyTheClosestAreNamed) {
  // "--constantss" is one edit from "--constants" and two from "--constant", both close enough.
  EXPECT_EQ(ClosestNames("--constantss", {"--constant", "--constants"}),
            std::vector<std::string>{"--constants"});
  // Equally close names are all named, each once.
  EXPECT_EQ(ClosestNames("--fot", {"--fit", "--fat", "--fit"}),
            (std::vector<std::string>{"--fit", "--fat"}));
}

TEST(ClosestNamesTest, AlternativesAreJoinedAsASentenceSays) {
  EXPECT_EQ(JoinAlternatives({}), "");
  EXPECT_EQ(JoinAlternatives({"types"}), "types");
  EXPECT_EQ(JoinAlternatives({"types", "report"}), "types or report");
  EXPECT_EQ(JoinAlternatives(QuotedNames({"a", "b", "c"})), "'a', 'b' or 'c'");
}

}  // namespace
}  // namespace Tavix::Host
