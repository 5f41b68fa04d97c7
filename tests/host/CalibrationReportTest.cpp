// Tests of running the report on points that the caller keeps or hands over.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/components/ChainBuilding.h"
#include "host/components/ComponentModules.h"
#include "host/report/CalibrationReport.h"
#include "host/report/PointsFile.h"
#include "host/support/Failures.h"
#include "support/ModulePaths.h"

namespace Tavix::Host {
namespace {

const std::string kSamplePath = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix.csv";

class CalibrationReportTest : public ::testing::Test {
 protected:
  CalibrationReportTest()
      : m_modules(LoadComponentModules(
            std::filesystem::path(Tavix::Testing::kUtilitiesModulePath).parent_path().string())),
        m_components(CreateCalibrationComponents(m_modules)) {}

  static ReportRequest FittedRequest() {
    ReportRequest request;
    request.pointsPath = kSamplePath;
    request.model = TimeLawModel::kTOF2;
    request.fit = true;
    return request;
  }

  ComponentModules m_modules;
  CalibrationComponents m_components;
};

/// Whether two doubles are the same, NaN included.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The table read from the file becomes the report's table without a copy, and the report is
// the one the points give read one by one, every figure to the bit.
TEST_F(CalibrationReportTest, AReadTableBecomesTheReportsTableAndGivesTheSameReport) {
  std::vector<CalibrationPoint> kept;
  for (const PointResult point : ReadPoints(kSamplePath)) {
    kept.push_back({point.raw, point.referenceMass, point.line});
  }
  const CalibrationReport expected = RunReport(FittedRequest(), kept, m_components);

  PointTable handed = ReadPoints(kSamplePath);
  const double* const raws = handed.raws.data();
  const double* const references = handed.referenceMasses.data();
  const CalibrationReport report = RunReport(FittedRequest(), std::move(handed), m_components);
  EXPECT_EQ(report.points.raws.data(), raws);
  EXPECT_EQ(report.points.referenceMasses.data(), references);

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

// A point the chain refuses is named by its line.
TEST_F(CalibrationReportTest, ARefusedPointIsNamedByItsLineAfterThePointsAreReleased) {
  PointTable points = ReadPoints(kSamplePath);
  ASSERT_GT(points.size(), 3U);
  ReportRequest request;
  request.pointsPath = kSamplePath;
  request.model = TimeLawModel::kTOF2;
  request.constants = std::vector<double>{100.0, 1500.0, 0.02, 0.0001, -2e-07};
  // The sample's flight times rise from line to line: bounds that end just below the fourth
  // point's refuse it and those after it, and the message names the first refused.
  constexpr double kBelowNs = 1e-3;
  request.rawBounds = Bounds{0.0, points.raws[3] - kBelowNs};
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

/// A TOF1 table of `count` points on every other line (comments between them), flight times
/// rising with the reference masses.
PointTable SpreadTof1Table(std::size_t count) {
  PointTable table;
  for (std::size_t i = 0; i < count; ++i) {
    const double mass = 100.0 + 2900.0 * static_cast<double>(i) / static_cast<double>(count);
    const double root = std::sqrt(mass * (1.0 + 1e-6 * std::sin(static_cast<double>(i))));
    table.AddRead(100.0 + 1500.0 * root + 0.02 * root * root, mass, 2 * i + 3);
  }
  return table;
}

ReportRequest Tof1Request() {
  ReportRequest request;
  request.pointsPath = "spread.csv";
  request.model = TimeLawModel::kTOF1;
  request.constants = std::vector<double>{100.0, 1500.0, 0.02};
  return request;
}

// A large table is converted in parts on several threads: every error and mass is the one a
// single call over all points gives, and the figures are those of the whole columns.
TEST_F(CalibrationReportTest, ALargeTableGivesTheFiguresOfOneCallOverAllPoints) {
  constexpr std::size_t kPoints = 100003;  // several parts, and a short last one
  const ReportRequest request = Tof1Request();
  const PointTable table = SpreadTof1Table(kPoints);
  ChainSettings settings;
  settings.model = request.model;
  settings.initialConstants = *request.constants;
  const TransformatorPtr chain = BuildCalibrationChain(settings, *m_components.utilities);
  WriteMainConstants(*m_components.tofUtilities, chain, request.model, *request.constants);
  std::vector<double> errors;
  m_components.utilities->GetMassErrorsPpm(chain, table.raws, table.referenceMasses, errors);
  std::vector<double> masses;
  chain->RawToMassVector(table.raws, masses);

  const CalibrationReport report = RunReport(request, PointTable(table), m_components);
  EXPECT_EQ(report.points.errorsPpm, errors);
  EXPECT_EQ(report.points.masses, masses);
  EXPECT_EQ(report.stdDev,
            m_components.utilities->GetMassErrorStdDev(chain, table.raws, table.referenceMasses));
  EXPECT_EQ(report.stdDevPpm, m_components.utilities->GetMassErrorStdDevPpm(chain, table.raws,
                                                                            table.referenceMasses));
  EXPECT_EQ(report.stdDevPpmUnbiased, m_components.utilities->GetMassErrorStdDevPpmUnbiased(
                                          chain, table.raws, table.referenceMasses, 0));
}

// The first point refused is named, wherever its part lies and whichever thread converts it.
TEST_F(CalibrationReportTest, TheFirstRefusedPointOfALargeTableIsNamedByItsLine) {
  constexpr std::size_t kPoints = 100000;
  for (const std::size_t refused :
       {std::size_t{1}, std::size_t{16384}, std::size_t{70001}, kPoints - 1}) {
    ReportRequest request = Tof1Request();
    PointTable table = SpreadTof1Table(kPoints);
    request.rawBounds = Bounds{0.0, table.raws[refused] - 1e-3};
    const std::string expected =
        "spread.csv:" + std::to_string(table.lines.At(refused)) + ": the calibration chain refused";
    try {
      RunReport(request, std::move(table), m_components);
      ADD_FAILURE() << "the report ran with a refused point " << refused;
    } catch (const DataError& error) {
      EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
