// Tests of LoadModule's refusals: a missing file, a file that is no shared library and a shared
// library without GetClassFactory each give a framework exception naming the path and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Tavix/QMF/QMF.h"
#include "TestModulePaths.h"
#include "support/CatchException.h"
#include "support/LiveObjectTest.h"
#include "support/TemporaryFolder.h"

namespace Tavix::Testing {
namespace {

namespace fs = std::filesystem;
using QMF::CQMFPtr;
using QMF::IException;

// Parts of the loader's reasons, as this system gives them.
#ifdef _WIN32
constexpr const char* kMissingFileReason = "(error 126)";  // ERROR_MOD_NOT_FOUND
constexpr const char* kNotAModuleReason = "(error 193)";   // ERROR_BAD_EXE_FORMAT
#else
constexpr const char* kMissingFileReason = "No such file";
constexpr const char* kNotAModuleReason = "invalid ELF header";
#endif

using ModuleLoadingTest = LiveObjectTest;

TEST_F(ModuleLoadingTest, FileThatIsNoUsableModuleIsRefusedNamingItsPathAndTheReason) {
  const TemporaryFolder folder;
  const fs::path textFile = folder.Path() / "NotAModule.so";
  {
    // Longer than an ELF header, so that the loader reads it and finds no ELF signature.
    std::ofstream out(textFile);
    out << "This is a text file with the name of a module. It holds no machine code at all;\n"
           "the loader must refuse it rather than map it.\n";
  }

  struct TestCase {
    const char* description;
    std::string path;
    const char* reasonPart;  // a part of the reason, as this system's loader gives it
  };
  const TestCase kCases[] = {
      {"missing file", (folder.Path() / "Missing.so").string(), kMissingFileReason},
      {"text file", textFile.string(), kNotAModuleReason},
      {"shared library without GetClassFactory", kNoFactoryModulePath, "GetClassFactory"},
  };
  const std::size_t registeredBefore = QMF::GetRegisteredFactories().size();
  for (const TestCase& c : kCases) {
    const CQMFPtr<IException> e = CatchFrameworkException([&] { QMF::LoadModule(c.path); });

    ASSERT_TRUE(e) << c.description;
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ModuleLoadFailed") << c.description;
    EXPECT_EQ(e->GetComponent(), "QMF") << c.description;
    const std::string argument = e->GetArgument();
    EXPECT_EQ(argument.rfind(c.path + ": ", 0), 0u)
        << c.description << ": the argument starts with the path: " << argument;
    EXPECT_NE(argument.find(c.reasonPart, c.path.size()), std::string::npos)
        << c.description << ": the reason is given after the path: " << argument;
    EXPECT_NE(e->GetMessage().find(c.path), std::string::npos) << c.description;
  }
  EXPECT_EQ(QMF::GetRegisteredFactories().size(), registeredBefore)
      << "a refused module registers no factory";
}

}  // namespace
}  // namespace Tavix::Testing
