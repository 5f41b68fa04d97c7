// Tests of running the report on points that the caller keeps or hands over.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/CalibrationReport.h"
#include "host/HostErrors.h"
#include "host/HostModules.h"
#include "host/PointsFile.h"
#include "support/ModulePaths.h"

namespace Tavix::Host {
namespace {

const std::string kSamplePath = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix.csv";

class CalibrationReportTest : public ::testing::Test {
 protected:
  CalibrationReportTest()
      : m_modules(LoadHostModules(
            std::filesystem::path(Tavix::Testing::kUtilitiesModulePath).parent_path().string())),
        m_components(CreateHostComponents(m_modules)) {}

  static ReportRequest FittedRequest() {
    ReportRequest request;
    request.pointsPath = kSamplePath;
    request.model = TimeLawModel::kTOF2;
    request.fit = true;
    return request;
  }

  HostModules m_modules;
  HostComponents m_components;
};

/// Whether two doubles are the same, NaN included.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Handed over, the points are released while the report is made, and the report is the one the
// kept points give, every figure to the bit.
TEST_F(CalibrationReportTest, HandedOverPointsAreReleasedAndGiveTheSameReport) {
  const std::vector<CalibrationPoint> kept = ReadPointsFile(kSamplePath);
  const CalibrationReport expected = RunReport(FittedRequest(), kept, m_components);

  std::vector<CalibrationPoint> handed = kept;
  const CalibrationReport report = RunReport(FittedRequest(), std::move(handed), m_components);
  EXPECT_TRUE(handed.empty());
  EXPECT_EQ(handed.capacity(), 0U);

  EXPECT_EQ(report.constants, expected.constants);
  EXPECT_EQ(report.chain, expected.chain);
  EXPECT_TRUE(Same(report.stdDev, expected.stdDev));
  EXPECT_TRUE(Same(report.stdDevPpm, expected.stdDevPpm));
  EXPECT_TRUE(Same(report.stdDevPpmUnbiased, expected.stdDevPpmUnbiased));
  ASSERT_EQ(report.points.size(), kept.size());
  ASSERT_EQ(expected.points.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(report.points[i].raw, kept[i].raw) << i;
    EXPECT_EQ(report.points[i].referenceMass, kept[i].referenceMass) << i;
    EXPECT_EQ(report.points[i].line, kept[i].line) << i;
    EXPECT_EQ(report.points[i].mass, expected.points[i].mass) << i;
    EXPECT_EQ(report.points[i].errorPpm, expected.points[i].errorPpm) << i;
    // Each point's figures are its own: the error is that of its mass.
    EXPECT_NEAR(report.points[i].errorPpm,
                (report.points[i].mass - kept[i].referenceMass) / kept[i].referenceMass * 1e6, 1e-9)
        << i;
  }
}

// A point the chain refuses is named by its line, also once the points are gone.
TEST_F(CalibrationReportTest, ARefusedPointIsNamedByItsLineAfterThePointsAreReleased) {
  std::vector<CalibrationPoint> points = ReadPointsFile(kSamplePath);
  ASSERT_GT(points.size(), 3U);
  ReportRequest request;
  request.pointsPath = kSamplePath;
  request.model = TimeLawModel::kTOF2;
  request.constants = std::vector<double>{100.0, 1500.0, 0.02, 0.0001, -2e-07};
  // The sample's flight times rise from line to line: bounds that end just below the fourth
  // point's refuse it and those after it, and the message names the first refused.
  constexpr double kBelowNs = 1e-3;
  request.rawBounds = Bounds{0.0, points[3].raw - kBelowNs};
  const std::string expected = kSamplePath + ":" + std::to_string(points[3].line) + ":";
  try {
    RunReport(request, std::move(points), m_components);
    FAIL() << "the report ran with a refused point";
  } catch (const DataError& error) {
    EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("refused the raw value"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace Tavix::Host
