// Tests of the atomic file writer: whole new content or the old one, never a stray file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/AtomicFile.h"
#include "host/HostErrors.h"
#include "host/HostTestSupport.h"

namespace Tavix::Host {
namespace {

using Testing::ReadWholeFile;
using Testing::ScopedTempDir;

TEST(AtomicFileTest, WritesANewFileAndReplacesAnOldOne) {
  const ScopedTempDir temp;
  const std::string path = (temp.Path() / "plot.svg").string();
  WriteFileAtomically(path, "first");
  EXPECT_EQ(ReadWholeFile(path), "first");
  const std::string large(1 << 20, 'x');
  WriteFileAtomically(path, large);
  EXPECT_EQ(ReadWholeFile(path), large);
  EXPECT_EQ(temp.Entries(), (std::vector<std::string>{"plot.svg"}));
}

TEST(AtomicFileTest, FailureLeavesTheTargetAndNoTemporaryBehind) {
  struct TestCase {
    const char* what;    // the situation
    std::string target;  // relative to the temporary folder
    const char* reason;  // substring of the message
  };
  const TestCase kCases[] = {
      // The folder does not exist: no temporary file can be made.
      {"missing folder", "no/such/folder/plot.svg", "No such file or directory"},
      // The target is a folder: the rename fails after the temporary file was written.
      {"target is a folder", "existing", "rename"},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    std::filesystem::create_directory(temp.Path() / "existing");
    const std::string path = (temp.Path() / test.target).string();
    try {
      WriteFileAtomically(path, "content");
      ADD_FAILURE() << test.what << ": no failure";
    } catch (const DataError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(path + ": cannot write the file", 0), 0U) << message;
      EXPECT_NE(message.find(test.reason), std::string::npos) << test.what << ": " << message;
    }
    EXPECT_EQ(temp.Entries(), (std::vector<std::string>{"existing"})) << test.what;
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / "existing")) << test.what;
  }
}

}  // namespace
}  // namespace Tavix::Host
