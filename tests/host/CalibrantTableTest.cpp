// Tests of the calibrant-table reader: both headers, names with spaces, the bundled table, and one
// message per fault.
#include "host/calibrate/CalibrantTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::ChunkedSource;

TEST(CalibrantTableTest, ReadsNamesAndMassesOrMassesAlone) {
  // An accepted table is compared row by row. An empty expected list means the table is accepted
  // and yields no rows, as a file holding just the header does.
  struct TestCase {
    const char* text;                 // whole file
    std::vector<Calibrant> expected;  // name, reference mass, line
  };
  const TestCase kCases[] = {
      // Names hold spaces inside; the spaces around them are trimmed.
      {"name,mz\nbetaine,118.08625505\n  fluoroalkoxy phosphazine 1 , 622.028960711 # C12\n",
       {{"betaine", 118.08625505, 2}, {"fluoroalkoxy phosphazine 1", 622.028960711, 3}}},
      // Masses alone: no names.
      {"# mix B\r\nmz\r\n118.5\r\n\r\n322\r\n", {{"", 118.5, 3}, {"", 322.0, 5}}},
      // Non-ASCII names pass unchanged.
      {"\xEF\xBB\xBFname,mz\r\xC3\xA9thyl,46\r", {{"\xC3\xA9thyl", 46.0, 2}}},
      {"name,mz\n", {}},
  };
  for (const TestCase& test : kCases) {
    ChunkedSource source(test.text, 2);
    std::vector<Calibrant> mix;
    // The vector is declared before the macro because a declaration inside its statement would go
    // out of scope there.
    ASSERT_NO_THROW(mix = ReadCalibrants(source, "mix.csv")) << test.text;
    // Fatal on purpose: the loop below indexes both vectors by the same i.
    ASSERT_EQ(mix.size(), test.expected.size()) << test.text;
    for (std::size_t i = 0; i < mix.size(); ++i) {
      EXPECT_EQ(mix[i].name, test.expected[i].name) << test.text << " calibrant " << i;
      // Exact equality, with no tolerance: the reader must produce the same double as the compiler
      // does for the literal.
      EXPECT_EQ(mix[i].referenceMass, test.expected[i].referenceMass)
          << test.text << " calibrant " << i;
      EXPECT_EQ(mix[i].line, test.expected[i].line) << test.text << " calibrant " << i;
    }
  }
}

TEST(CalibrantTableTest, RefusesEveryFaultWithFileLineAndReason) {
  struct TestCase {
    const char* text;     // whole file
    const char* message;  // the whole expected message
  };
  // A file with no header line is refused without a line number; every other message names one. A
  // decimal comma shows up as a field too many, so 'betaine,118,5' is reported by its 3 fields and
  // not as a bad number.
  const TestCase kCases[] = {
      {"# only a comment\n",
       "mix.csv: the file is empty (expected the header 'name,mz' or 'mz' and calibrants)"},
      {"mz,name\n", "mix.csv:1: expected the header 'name,mz' or 'mz', found 'mz,name'"},
      {"betaine,118\n", "mix.csv:1: expected the header 'name,mz' or 'mz', found 'betaine,118'"},
      // A comma in a name makes one field too many.
      {"name,mz\nsodium formate, cluster 3,226.95\n",
       "mix.csv:2: 3 fields where two are expected (name,mz; a name cannot hold a comma)"},
      {"name,mz\nbetaine\n", "mix.csv:2: the mz column is missing (expected two fields: name,mz)"},
      {"mz\nbetaine,118\n",
       "mix.csv:2: 2 fields where one is expected (mz; a name cannot hold a comma)"},
      // Names: missing, or with a control character that would break a report's layout.
      {"name,mz\n ,118\n", "mix.csv:2: the calibrant name is missing"},
      {"name,mz\nbeta\tine,118\n",
       "mix.csv:2: the calibrant name 'beta\\x09ine' holds a control character"},
      {"name,mz\n\x1B[2Jx,118\n",
       "mix.csv:2: the calibrant name '\\x1B[2Jx' holds a control character"},
      // Masses: missing, no number, not finite, not positive.
      {"name,mz\nbetaine,\n", "mix.csv:2: the m/z is missing"},
      {"name,mz\nbetaine,118,5\n",
       "mix.csv:2: 3 fields where two are expected (name,mz; a name cannot hold a comma)"},
      {"mz\n118;5\n", "mix.csv:2: the m/z '118;5' is not a number"},
      {"mz\ninf\n", "mix.csv:2: the m/z 'inf' is not a finite number"},
      {"mz\n0\n", "mix.csv:2: the m/z '0' is not positive"},
      {"name,mz\nx,-118\n", "mix.csv:2: the m/z '-118' is not positive"},
  };
  for (const TestCase& test : kCases) {
    ChunkedSource source(test.text, 64);
    try {
      ReadCalibrants(source, "mix.csv");
      // Reached when nothing was thrown. It is not fatal, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << test.text;
    } catch (const DataError& error) {
      // The std::string makes this a comparison of text; two const char pointers would be compared
      // by address.
      EXPECT_EQ(std::string(error.what()), test.message) << test.text;
    }
  }
}

TEST(CalibrantTableTest, AChargeColumnIsReadWhereAskedForAndCheckedAsAWholeNonzeroNumber) {
  struct TestCase {
    const char* text;
    // An empty list marks a refused table, so an accepted case needs at least one row.
    std::vector<int> charges;  // one per row; empty when the table is refused
    const char* message;       // the refusal
  };
  const TestCase kCases[] = {
      // Without the column every ion is singly charged.
      {"name,mz\nlock,622.0290\n", {1}, ""},
      {"name,mz,charge\nlock,622.0290,2\nanion,500, -1\n", {2, -1}, ""},
      {"mz,charge\n622.0290,3\n", {3}, ""},
      {"mz,charge\n622.0290,1.5\n",
       {},
       "locks.csv:2: the charge '1.5' is not a whole number from 1 to 100 (or -1 to -100)"},
      {"mz,charge\n622.0290,0\n",
       {},
       "locks.csv:2: the charge '0' is not a whole number from 1 to 100 (or -1 to -100)"},
      {"mz,charge\n622.0290,101\n",
       {},
       "locks.csv:2: the charge '101' is not a whole number from 1 to 100 (or -1 to -100)"},
      {"mz,charge\n622.0290,\n", {}, "locks.csv:2: the charge is missing"},
  };
  for (const TestCase& test : kCases) {
    ChunkedSource source(test.text, 3);
    try {
      const std::vector<ChargedCalibrant> rows = ReadChargedCalibrants(source, "locks.csv");
      // A table that should be refused but yields rows already fails here, for example 1 row
      // against 0 charges.
      ASSERT_EQ(rows.size(), test.charges.size()) << test.text;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].charge, test.charges[i]) << test.text;
      }
      // Catches what the size check lets through: a table that should be refused but came back
      // with no rows, 0 against 0.
      EXPECT_TRUE(test.charges.size() > 0) << "accepted: " << test.text;
    } catch (const DataError& error) {
      // An accepted case has an empty message, so an unexpected refusal fails here and shows its
      // text.
      EXPECT_EQ(std::string(error.what()), test.message) << test.text;
    }
  }
  // The calibrate command's reader keeps its two headers.
  ChunkedSource charged("mz,charge\n622.0290,2\n", 64);
  EXPECT_THROW(ReadCalibrants(charged, "mix.csv"), DataError);
}

TEST(CalibrantTableTest, ReadsTheBundledTuningMixTable) {
  // The path is joined by the compiler from adjacent literals, so the macro must expand to a
  // string literal.
  const std::vector<Calibrant> mix =
      ReadCalibrantTable(TAVIX_EXAMPLES_DIR "/esi-tuning-mix-calibrants.csv");
  // Must stay fatal: front, back and index 2 below need a filled vector.
  ASSERT_EQ(mix.size(), 10U);
  EXPECT_EQ(mix.front().name, "betaine");
  EXPECT_EQ(mix.front().referenceMass, 118.08625505);
  EXPECT_EQ(mix[2].name, "fluoroalkoxy phosphazine 1");
  EXPECT_EQ(mix.back().name, "fluoroalkoxy phosphazine 8");
  EXPECT_EQ(mix.back().referenceMass, 2721.89482638);
  // Lines need only rise strictly, so comments or blank lines between the table's rows do not
  // break this.
  for (std::size_t i = 1; i < mix.size(); ++i) EXPECT_GT(mix[i].line, mix[i - 1].line);
}

}  // namespace
}  // namespace Tavix::Host
