// Tests of the report's table of points: its columns, and the lines kept as runs.
#include "host/report/PointTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace Tavix::Host {
namespace {

// Lines as points files give them: consecutive, with gaps of comments and blank lines, and
// a gap after every point.
TEST(PointTableTest, EveryPointKeepsItsLineThroughRunsOfConsecutiveLines) {
  const std::vector<std::vector<std::size_t>> kCases = {
      {2},
      {2, 3, 4, 5, 6},
      {5, 6, 7, 20, 21, 40, 100, 101, 102},
      {3, 5, 7, 9, 11, 13},
      {1, 1000000000000ULL, 1000000000001ULL},
  };
  for (const std::vector<std::size_t>& lines : kCases) {
    PointTable table;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      table.AddRead(static_cast<double>(i), 1.0 + static_cast<double>(i), lines[i]);
    }
    ASSERT_EQ(table.size(), lines.size());
    ASSERT_EQ(table.lines.size(), lines.size());
    // Each point alone, from its first position and backwards (the run hint starts anywhere).
    for (std::size_t i = lines.size(); i-- > 0;) EXPECT_EQ(table.lines.At(i), lines[i]) << i;
    std::size_t run = 0;
    for (std::size_t i = lines.size(); i-- > 0;) EXPECT_EQ(table.lines.At(i, run), lines[i]) << i;
    // In order, as the writers go through the table.
    std::size_t index = 0;
    for (const PointResult point : table) {
      EXPECT_EQ(point.line, lines[index]) << index;
      EXPECT_EQ(point.raw, static_cast<double>(index));
      EXPECT_EQ(point.referenceMass, 1.0 + static_cast<double>(index));
      ++index;
    }
    EXPECT_EQ(index, lines.size());
  }
}

// A table read from a file has no masses and errors yet; a point reads 0 for them until the
// report computed them.
TEST(PointTableTest, PointsOfATableJustReadHaveNoMassesOrErrorsYet) {
  PointTable table;
  table.AddRead(16402.6, 118.086, 6);
  EXPECT_EQ(table[0].mass, 0.0);
  EXPECT_EQ(table[0].errorPpm, 0.0);
  table.masses = {118.087};
  table.errorsPpm = {1.25};
  EXPECT_EQ(table[0].mass, 118.087);
  EXPECT_EQ(table[0].errorPpm, 1.25);
  EXPECT_EQ(table[0].line, 6U);
}

// Tests build tables of whole points and cut or extend them.
TEST(PointTableTest, WholePointsGoIntoEveryColumnAndResizeKeepsTheFirst) {
  PointTable table = {{1.0, 2.0, 3.0, 4.0, 7}, {5.0, 6.0, 7.0, 8.0, 9}};
  ASSERT_EQ(table.size(), 2U);
  EXPECT_EQ(table.masses, (std::vector<double>{3.0, 7.0}));
  EXPECT_EQ(table.errorsPpm, (std::vector<double>{4.0, 8.0}));
  EXPECT_EQ(table[1].line, 9U);

  table.resize(4);
  ASSERT_EQ(table.size(), 4U);
  EXPECT_EQ(table.masses.size(), 4U);
  EXPECT_EQ(table[2].line, 10U);
  EXPECT_EQ(table[3].line, 11U);
  EXPECT_EQ(table[3].raw, 0.0);

  table.resize(1);
  ASSERT_EQ(table.size(), 1U);
  EXPECT_EQ(table[0].raw, 1.0);
  EXPECT_EQ(table.lines.size(), 1U);
  EXPECT_EQ(table.errorsPpm, (std::vector<double>{4.0}));

  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.lines.size(), 0U);
}

}  // namespace
}  // namespace Tavix::Host
