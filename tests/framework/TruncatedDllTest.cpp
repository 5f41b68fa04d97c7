// Tests of LoadModule on Windows with truncated copies of the utilities module: the Windows
// loader checks a DLL's headers and sections against the file itself, and LoadModule passes its
// refusal on in words, naming the file.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tavix/QMF/QMF.h"
#include "support/CatchException.h"
#include "support/LiveObjectTest.h"
#include "support/ModulePaths.h"
#include "support/TemporaryFolder.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IException;

using TruncatedDllTest = LiveObjectTest;

TEST_F(TruncatedDllTest, TruncatedModuleDllsAreRefusedInWordsNamingTheFile) {
  std::ifstream in(kUtilitiesModulePath, std::ios::binary);
  const std::vector<char> module((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  // Inside the DOS header, inside the PE headers, the prefix that once crashed a Linux host,
  // and half of the file (sections cut).
  const std::size_t kLengths[] = {32, 300, 20000, module.size() / 2};
  const TemporaryFolder folder;
  for (const std::size_t length : kLengths) {
    ASSERT_LT(length, module.size());
    const std::string path =
        (folder.Path() / ("Tavix.CCO.Utilities-" + std::to_string(length) + ".dll")).string();
    std::ofstream(path, std::ios::binary)
        .write(module.data(), static_cast<std::streamsize>(length));

    const CQMFPtr<IException> e = CatchFrameworkException([&] { QMF::LoadModule(path); });

    ASSERT_TRUE(e) << length << " bytes: loaded";
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.ModuleLoadFailed") << length;
    const std::string argument = e->GetArgument();
    EXPECT_EQ(argument.rfind(path + ": ", 0), 0u) << length << ": " << argument;
    // The system's words come before the error code.
    const std::size_t code = argument.find(" (error ");
    EXPECT_NE(code, std::string::npos) << length << ": " << argument;
    EXPECT_GT(code, path.size() + 2) << length << ": no words in " << argument;
  }
}

}  // namespace
}  // namespace Tavix::Testing
