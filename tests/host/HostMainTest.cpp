// In-process runs of the whole program: every framework object the host creates is released.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/HostMain.h"
#include "host/components/ComponentModules.h"
#include "host/support/Failures.h"
#include "support/LiveObjectTest.h"
#include "support/ModulePaths.h"

namespace Tavix::Host {
namespace {

const std::string kSamplePath = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix.csv";

class HostMainTest : public Tavix::Testing::LiveObjectTest {
 protected:
  // The module registry keeps the factories for the whole process: load them before any test
  // counts live objects.
  static void SetUpTestSuite() { LoadComponentModules(ModuleFolder()); }

  static std::string ModuleFolder() {
    return std::filesystem::path(Tavix::Testing::kUtilitiesModulePath).parent_path().string();
  }

  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tavix-calib");
    arguments.push_back("--module-dir");
    arguments.push_back(ModuleFolder());
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    m_out.str("");
    m_err.str("");
    return RunHost(static_cast<int>(argv.size()), argv.data(), m_out, m_err);
  }

  std::ostringstream m_out;
  std::ostringstream m_err;
};

TEST_F(HostMainTest, ReportsOfEveryKindReleaseAllTheirObjects) {
  struct TestCase {
    std::vector<std::string> arguments;
    int exitCode;
  };
  const TestCase kCases[] = {
      // The plain fitted report, and one through every kind of decorator.
      {{"report", "--points", kSamplePath, "--fit"}, kExitSuccess},
      {{"report", "--points", kSamplePath, "--fit", "--json", "--raw-bounds", "1000,100000",
        "--index-bounds", "0,1e6", "--hpc", "0.5,0,0"},
       kExitSuccess},
      // A component throws in the middle of the report: the chain must still be released.
      {{"report", "--points", kSamplePath, "--constants", "100,1500,0.02,0.0001,-2e-07",
        "--raw-bounds", "20000,90000"},
       kExitDataError},
      {{"types"}, kExitSuccess},
  };
  for (const TestCase& test : kCases) {
    EXPECT_EQ(Run(test.arguments), test.exitCode) << test.arguments[0] << ": " << m_err.str();
    EXPECT_FALSE(m_out.str().empty() && test.exitCode == kExitSuccess) << test.arguments[0];
  }
}

}  // namespace
}  // namespace Tavix::Host
