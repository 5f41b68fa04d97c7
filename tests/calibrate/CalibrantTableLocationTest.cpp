// Where --calibrants points: installed named tables beside the program, or a user's file.
#include "host/calibrate/CalibrantTableLocation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/HostTestSupport.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;

TEST(CalibrantTableLocationTest, NamesResolveInTheFolderBesideTheProgram) {
  // The test runs from the build tree's bin/, as the program does: the build copies the tables to
  // share/tavix/calibrants beside it.
  const CalibrantTableLocation table = LocateCalibrantTable("esi-tuning-mix");
  EXPECT_EQ(fs::path(table.path).filename(), "esi-tuning-mix.csv");
  EXPECT_EQ(fs::path(table.path).parent_path(), NamedCalibrantFolder());
  EXPECT_TRUE(fs::is_regular_file(table.path));
  EXPECT_EQ(table.displayName, "esi-tuning-mix");
  EXPECT_EQ(
      Testing::ReadWholeFile(table.path),
      Testing::ReadWholeFile(std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix-calibrants.csv"));
  EXPECT_EQ(NamedCalibrantTables(), std::vector<std::string>{"esi-tuning-mix"});
}

TEST(CalibrantTableLocationTest, PathsAreUsedAsTheyStand) {
  Testing::ScopedTempDir dir;
  const std::string existing = dir.Write("esi-tuning-mix", "mz\n100\n");
  struct TestCase {
    std::string value;
    const char* why;
  };
  const TestCase kCases[] = {
      // A slash makes a path even when no such file exists: the reader then names it.
      {"missing/esi-tuning-mix", "a path with a slash"},
      {"..\\mix.csv", "a path with a backslash"},
      {"-", "standard input"},
      // An existing file wins over a table of the same name.
      {existing, "an existing file"},
  };
  for (const TestCase& test : kCases) {
    const CalibrantTableLocation table = LocateCalibrantTable(test.value);
    EXPECT_EQ(table.path, test.value) << test.why;
    EXPECT_EQ(table.displayName, test.value == "-" ? "standard input" : test.value) << test.why;
  }
}

/// Runs in `folder` as the current folder for its lifetime (each test is a process of its own).
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : m_before(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(m_before); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path m_before;
};

// A project folder named as the mix does not hide the installed table, and "NAME.csv" names it
// as "NAME" does; a file of the user's, though, is read as it stands.
TEST(CalibrantTableLocationTest, AnInstalledTableWinsOverAFolderOfItsNameAndNameDotCsvNamesIt) {
  Testing::ScopedTempDir dir;
  fs::create_directory(dir.Path() / "esi-tuning-mix");
  fs::create_directory(dir.Path() / "not-a-table");
  dir.Write("own-mix", "mz\n100\n");
  const InFolder inside(dir.Path());
  const fs::path installed = NamedCalibrantFolder() / "esi-tuning-mix.csv";
  struct TestCase {
    const char* value;
    std::string path;         // what is read
    const char* displayName;  // how the report names it
  };
  const TestCase kCases[] = {
      {"esi-tuning-mix", installed.string(), "esi-tuning-mix"},
      {"esi-tuning-mix.csv", installed.string(), "esi-tuning-mix.csv"},
      {"own-mix", "own-mix", "own-mix"},
      // A folder that is no table's name stays a path: reading it says it is a folder.
      {"not-a-table", "not-a-table", "not-a-table"},
  };
  for (const TestCase& test : kCases) {
    const CalibrantTableLocation table = LocateCalibrantTable(test.value);
    EXPECT_EQ(table.path, test.path) << test.value;
    EXPECT_EQ(table.displayName, test.displayName) << test.value;
  }
  dir.Write("esi-tuning-mix.csv", "mz\n100\n");
  EXPECT_EQ(LocateCalibrantTable("esi-tuning-mix.csv").path, "esi-tuning-mix.csv")
      << "a file of the user's wins over the installed table";
}

TEST(CalibrantTableLocationTest, AnUnknownNameIsADataErrorListingTheInstalledTables) {
  try {
    LocateCalibrantTable("no-such-mix");
    FAIL() << "no error";
  } catch (const DataError& error) {
    EXPECT_STREQ(error.what(),
                 "'no-such-mix': no such file, and no installed calibrant table of that name "
                 "(installed tables: esi-tuning-mix)");
  }
}

}  // namespace
}  // namespace Tavix::Host
