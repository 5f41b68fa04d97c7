// Tests of tavix-calib with names beyond ASCII: a points file, a module folder and a plot whose
// folders and file names are not ASCII work as any others (on Windows they must reach the
// system in UTF-16, not through the ANSI code page).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/HostTestSupport.h"
#include "host/components/ComponentModules.h"
#include "support/ModulePaths.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Testing::ProgramResult;
using Testing::ScopedTempDir;

constexpr const char* kProgram = TAVIX_CALIB_PROGRAM;
const std::string kSamplePath = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix.csv";

// Names in UTF-8: Latin letters with diacritics, Greek, and CJK (outside every ANSI code page
// that holds the others).
constexpr const char* kPointsFolder = u8"Messpunkte-\u00e4\u00f6\u00fc";
constexpr const char* kPointsFile = u8"kalibrierung-\u03bc\u03b6-\u6821\u6b63.csv";
constexpr const char* kModuleFolder = u8"Module-\u00df-\u6a21\u5757";
constexpr const char* kPlotFile = u8"r\u00e9sidus-\u03c0.svg";

TEST(UnicodePathsTest, PointsModulesAndPlotInFoldersAndFilesNamedBeyondAsciiWork) {
  const ScopedTempDir temp;
  const fs::path pointsFolder = temp.Path() / fs::u8path(kPointsFolder);
  const fs::path moduleFolder = temp.Path() / fs::u8path(kModuleFolder);
  fs::create_directory(pointsFolder);
  fs::create_directory(moduleFolder);
  const fs::path points = pointsFolder / fs::u8path(kPointsFile);
  fs::copy_file(kSamplePath, points);
  for (const char* module :
       {Tavix::Testing::kUtilitiesModulePath, Tavix::Testing::kTransformationModulePath}) {
    const fs::path source(module);
    fs::copy_file(source, moduleFolder / source.filename());
  }
  const fs::path plot = pointsFolder / fs::u8path(kPlotFile);

  const ProgramResult result = Testing::RunProgram(
      kProgram, {"report", "--points", points.u8string(), "--fit", "--module-dir",
                 moduleFolder.u8string(), "--plot", plot.u8string()});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.rfind("Calibration report: " + points.u8string() + " (10 points)", 0), 0U)
      << result.out;
  ASSERT_TRUE(fs::is_regular_file(plot)) << "no plot at " << plot.u8string();
  const std::string svg = Testing::ReadWholeFile(plot);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0U) << svg.substr(0, 80);
  // The plot names its points file by the file's own name.
  EXPECT_NE(svg.find(kPointsFile), std::string::npos);
}

TEST(UnicodePathsTest, AMissingModuleInAFolderNamedBeyondAsciiIsNamedInFull) {
  const ScopedTempDir temp;
  const fs::path moduleFolder = temp.Path() / fs::u8path(kModuleFolder);
  fs::create_directory(moduleFolder);

  const ProgramResult result =
      Testing::RunProgram(kProgram, {"types", "--module-dir", moduleFolder.u8string()});

  EXPECT_EQ(result.exitCode, 1);
  const std::string module = (moduleFolder / kUtilitiesModuleFile).u8string();
  EXPECT_NE(result.err.find(module), std::string::npos) << result.err;
}

}  // namespace
}  // namespace Tavix::Host
