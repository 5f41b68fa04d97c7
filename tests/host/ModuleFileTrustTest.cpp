// Tests of the rule that decides whether a module file may be loaded: only a regular file that
// nobody but root and the program's user could have put in place or could change.
#include "host/platform/ModuleFileTrust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "host/HostTestSupport.h"
#include "host/OtherUser.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Testing::ScopedTempDir;

/// What a module file and the folders above it are like.
struct Layout {
  mode_t above = 0755;   // the folder that holds the module folder
  mode_t folder = 0755;  // the module folder
  mode_t file = 0644;    // the module file
  bool fifo = false;     // the module file is a fifo
  bool otherOwnsFolder = false;
  bool otherOwnsFile = false;
};

/// Makes `layout` in `temp` (temp/above/mods/module.so) and returns the module file's path.
fs::path Make(const ScopedTempDir& temp, const Layout& layout) {
  EXPECT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
  const fs::path above = temp.Path() / "above";
  const fs::path folder = above / "mods";
  fs::create_directories(folder);
  const fs::path file = folder / "module.so";
  if (layout.fifo) {
    EXPECT_EQ(::mkfifo(file.c_str(), layout.file), 0);
  } else {
    temp.Write("above/mods/module.so", "code");
  }
  EXPECT_EQ(::chmod(file.c_str(), layout.file), 0);
  if (layout.otherOwnsFile) {
    EXPECT_EQ(::chown(file.c_str(), Testing::kOtherUserId, Testing::kOtherGroupId), 0);
  }
  if (layout.otherOwnsFolder) {
    EXPECT_EQ(::chown(folder.c_str(), Testing::kOtherUserId, Testing::kOtherGroupId), 0);
  }
  EXPECT_EQ(::chmod(folder.c_str(), layout.folder), 0);
  EXPECT_EQ(::chmod(above.c_str(), layout.above), 0);
  return file;
}

/// The message TrustedModulePath throws for `file`; empty when it passes.
std::string Refusal(const fs::path& file) {
  try {
    Platform::TrustedModulePath(file.string());
  } catch (const DataError& error) {
    return error.what();
  }
  return "";
}

struct TestCase {
  const char* what;
  Layout layout;
  const char* reason;  // what the refusal says after the module's name; empty: loaded
};

/// Checks each case; "@" in a reason stands for the temporary folder.
void CheckCases(const TestCase* begin, const TestCase* end) {
  for (const TestCase* test = begin; test != end; ++test) {
    const ScopedTempDir temp;
    const fs::path file = Make(temp, test->layout);
    std::string reason = test->reason;
    if (const std::size_t at = reason.find('@'); at != std::string::npos) {
      reason.replace(at, 1, temp.Path().string());
    }
    const auto started = std::chrono::steady_clock::now();
    const std::string message = Refusal(file);
    if (reason.empty()) {
      EXPECT_EQ(message, "") << test->what;
    } else {
      EXPECT_EQ(message, "refusing to load the module " + file.string() + ": " + reason)
          << test->what;
    }
    // A fifo is judged without waiting for a writer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << test->what;
  }
}

TEST(ModuleFileTrustTest, FilesAndFoldersOthersMayWriteAreRefusedNamingWhichAndWhy) {
  const TestCase kCases[] = {
      {"root's or the user's file in folders only they may write", {}, ""},
      // Anyone could put a module into the folder, or replace the one there.
      {"a module folder anyone may write",
       {0755, 0777, 0644},
       "its folder @/above/mods may be written by its group or others (mode 0777)"},
      {"a sticky module folder anyone may write: new files still go in",
       {0755, 01777, 0644},
       "its folder @/above/mods may be written by its group or others (mode 1777)"},
      {"a module folder its group may write",
       {0755, 0775, 0644},
       "its folder @/above/mods may be written by its group or others (mode 0775)"},
      {"a folder above that anyone may write: the module folder could be swapped",
       {0777, 0755, 0644},
       "the folder @/above may be written by its group or others (mode 0777)"},
      // As /tmp: only the owner of the module folder may rename or remove it.
      {"a sticky folder above that anyone may write", {01777, 0755, 0644}, ""},
      {"a module file anyone may write",
       {0755, 0755, 0666},
       "it may be written by its group or others (mode 0666)"},
      {"a module file its group may write",
       {0755, 0755, 0664},
       "it may be written by its group or others (mode 0664)"},
      // Opening a fifo as a module would wait for ever.
      {"a fifo", {0755, 0755, 0644, true}, "it is not a regular file"},
  };
  CheckCases(std::begin(kCases), std::end(kCases));
}

TEST(ModuleFileTrustTest, FilesAndFoldersOfAnotherUserAreRefused) {
  if (!Testing::CanActAsOtherUser()) GTEST_SKIP() << Testing::kNeedsRoot;
  const TestCase kCases[] = {
      {"another user's module file",
       {0755, 0755, 0644, false, false, true},
       "it belongs to another user (48611)"},
      {"another user's module folder",
       {0755, 0755, 0644, false, true, false},
       "its folder @/above/mods belongs to another user (48611)"},
  };
  CheckCases(std::begin(kCases), std::end(kCases));
}

TEST(ModuleFileTrustTest, TheFileToLoadIsTheOneJudgedWithNoLinkLeftInItsPath) {
  const ScopedTempDir temp;
  const fs::path file = Make(temp, {});
  // Through a link, what it points to now is judged and loaded, so that a link changed after
  // the judgement changes nothing; the link's own folder is judged too.
  const fs::path links = temp.Path() / "links";
  fs::create_directory(links);
  fs::create_symlink(file, links / "module.so");
  EXPECT_EQ(Platform::TrustedModulePath((links / "module.so").string()), file.string());
  ASSERT_EQ(::chmod(links.c_str(), 0777), 0);
  EXPECT_NE(Refusal(links / "module.so").find("its folder " + links.string() + " may be written"),
            std::string::npos);
  // A missing file is left to the loader to report.
  const std::string missing = (temp.Path() / "missing.so").string();
  EXPECT_EQ(Platform::TrustedModulePath(missing), missing);
}

}  // namespace
}  // namespace Tavix::Host
