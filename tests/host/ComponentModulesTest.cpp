// Tests of finding and loading the host's modules: one module file under two names is loaded
// and listed once, and a module that cannot be loaded is named once in the error.
#include "host/components/ComponentModules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "Tavix/QMF/ObjectCreation.h"
#include "host/HostTestSupport.h"
#include "host/components/TypeListing.h"
#include "host/support/Failures.h"
#include "support/LiveObjectTest.h"
#include "support/ModulePaths.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Testing::ScopedTempDir;

/// The number of times `part` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class ComponentModulesTest : public Tavix::Testing::LiveObjectTest {
 protected:
  // The module registry keeps the factories for the whole process: load them before any test
  // counts live objects.
  static void SetUpTestSuite() {
    QMF::LoadModule(Tavix::Testing::kUtilitiesModulePath);
    QMF::LoadModule(Tavix::Testing::kTransformationModulePath);
  }

  /// The message of the DataError that loading the modules of `directory` throws; empty when
  /// nothing is thrown.
  static std::string LoadError(const fs::path& directory) {
    try {
      LoadComponentModules(directory.string());
    } catch (const DataError& error) {
      return error.what();
    }
    return "";
  }

  const fs::path m_utilities = Tavix::Testing::kUtilitiesModulePath;
  const fs::path m_transformation = Tavix::Testing::kTransformationModulePath;
};

TEST_F(ComponentModulesTest, TheSameModuleFileUnderTwoNamesIsLoadedAndListedOnce) {
  enum class Link { kSymbolic, kHard, kSymbolicToTheOtherName };
  struct TestCase {
    const char* description;
    Link link;  // how the transformation module's name is made to name the utilities module
  };
  const TestCase kCases[] = {
      {"both names symbolic links to the module", Link::kSymbolic},
      {"both names hard links of the module", Link::kHard},
      {"the second name a symbolic link to the first", Link::kSymbolicToTheOtherName},
  };
  const QMF::CQMFPtr<QMF::IObjectFactory> utilitiesFactory = QMF::LoadModule(m_utilities.string());
  const std::size_t utilitiesTypes = ListTypes({utilitiesFactory}).size();
  ASSERT_GT(utilitiesTypes, 0u);
  bool hardLinksRefused = false;
  for (const TestCase& c : kCases) {
    const ScopedTempDir folder;
    const fs::path first = folder.Path() / kUtilitiesModuleFile;
    const fs::path second = folder.Path() / kTransformationModuleFile;
    std::error_code error;
    if (c.link == Link::kHard) {
      fs::create_hard_link(m_utilities, first, error);
      if (!error) fs::create_hard_link(m_utilities, second, error);
      if (error) {  // the build tree and the temporary folder lie on different file systems
        hardLinksRefused = true;
        continue;
      }
    } else {
      fs::create_symlink(m_utilities, first);
      fs::create_symlink(c.link == Link::kSymbolic ? m_utilities : first, second);
    }

    const ComponentModules modules = LoadComponentModules(folder.Path().string());

    ASSERT_EQ(modules.factories.size(), 1u) << c.description;
    EXPECT_TRUE(modules.factories[0].IsSameObject(utilitiesFactory)) << c.description;
    const std::vector<TypeEntry> types = ListTypes(modules.factories);
    std::set<std::string> names;
    for (const TypeEntry& type : types) names.insert(type.fullName);
    EXPECT_EQ(types.size(), utilitiesTypes) << c.description;
    EXPECT_EQ(names.size(), types.size()) << c.description << ": a type is listed twice";
  }
  if (hardLinksRefused) GTEST_SKIP() << "no hard link into the temporary folder possible";
}

TEST_F(ComponentModulesTest, TheTwoModulesOfABuildAreBothLoaded) {
  // Two different files: the identity check must not take one for the other.
  const ScopedTempDir folder;
  fs::create_symlink(m_utilities, folder.Path() / kUtilitiesModuleFile);
  fs::create_symlink(m_transformation, folder.Path() / kTransformationModuleFile);

  const ComponentModules modules = LoadComponentModules(folder.Path().string());

  ASSERT_EQ(modules.factories.size(), 2u);
  EXPECT_TRUE(modules.factories[0].IsSameObject(QMF::LoadModule(m_utilities.string())));
  EXPECT_TRUE(modules.factories[1].IsSameObject(QMF::LoadModule(m_transformation.string())));
}

TEST_F(ComponentModulesTest, ALoadErrorNamesTheModuleFileOnce) {
  enum class Content { kNothing, kNoModule, kOnlyTheUtilitiesModule };
  struct TestCase {
    const char* description;
    Content content;      // what the module folder holds
    const char* failing;  // the module file the error must name
  };
  const TestCase kCases[] = {
      {"an empty folder", Content::kNothing, kUtilitiesModuleFile},
      {"a file that is no module", Content::kNoModule, kUtilitiesModuleFile},
      {"the second module missing", Content::kOnlyTheUtilitiesModule, kTransformationModuleFile},
  };
  for (const TestCase& c : kCases) {
    const ScopedTempDir folder;
    if (c.content == Content::kNoModule) {
      folder.Write(kUtilitiesModuleFile, "not a module\n");
    } else if (c.content == Content::kOnlyTheUtilitiesModule) {
      fs::create_symlink(m_utilities, folder.Path() / kUtilitiesModuleFile);
    }
    const std::string path = (folder.Path() / c.failing).string();

    const std::string message = LoadError(folder.Path());

    const std::string start = "cannot load a module: " + path + ": ";
    EXPECT_EQ(message.compare(0, start.size(), start), 0) << c.description << ": " << message;
    EXPECT_EQ(Occurrences(message, path), 1u) << c.description << ": " << message;
    EXPECT_GT(message.size(), start.size()) << c.description << ": the loader's reason is missing";
  }
}

TEST_F(ComponentModulesTest, AModuleFolderThatAnyoneMayWriteIsRefusedBeforeAnythingIsLoaded) {
  const ScopedTempDir folder;
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  fs::create_symlink(m_utilities, folder.Path() / kUtilitiesModuleFile);
  fs::create_symlink(m_transformation, folder.Path() / kTransformationModuleFile);
  const std::string path = (folder.Path() / kUtilitiesModuleFile).string();
  const std::string message = LoadError(folder.Path());
  EXPECT_EQ(message.rfind("refusing to load the module " + path + " (", 0), 0U) << message;
  EXPECT_NE(message.find(": its folder " + folder.Path().string() +
                         " may be written by its group or others (mode 0777)"),
            std::string::npos)
      << message;
}

}  // namespace
}  // namespace Tavix::Host
