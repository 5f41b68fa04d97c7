// The robust rule: least squares, and exclusion one at a time by median and MAD.
#include "host/calibrate/OutlierRejection.h"

#include <gtest/gtest.h>

#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "calibrate/SyntheticAcquisition.h"
#include "host/fit/TimeLawFit.h"
#include "host/fit/WeightedLawFit.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::AcquisitionPoints;
using Testing::TestComponents;
using Testing::TrueConstants;
using Testing::TrueTime;

/// The rule on the unweighted fit, whose constants FitTimeLaw gives bit for bit.
OutlierRule Unweighted() {
  OutlierRule rule;
  rule.ppmWeighted = false;
  return rule;
}

std::size_t CountUsed(const RobustFit& fit) {
  std::size_t used = 0;
  for (const bool flag : fit.used) used += flag ? 1 : 0;
  return used;
}

TEST(OutlierRejectionTest, CleanPointsAreAllUsedAndGiveThePlainFit) {
  for (const TimeLawModel model : {TimeLawModel::kTOF1, TimeLawModel::kTOF2}) {
    const std::vector<CalibrationPoint> points = AcquisitionPoints(model, 30, {}, 11);
    FittedChain calibration(model, TrueConstants(model), TestComponents());
    const RobustFit fit = FitRejectingOutliers(points, calibration, Unweighted());
    EXPECT_EQ(CountUsed(fit), points.size()) << ModelName(model);
    EXPECT_EQ(fit.constants, FitTimeLaw(model, points, "plain").constants) << ModelName(model);
    EXPECT_EQ(calibration.Constants(), fit.constants) << "left at the fitted constants";
    for (const std::string& reason : fit.reasons) EXPECT_TRUE(reason.empty());
  }
}

TEST(OutlierRejectionTest, ExcludesExactlyTheOutliersAndSaysWhy) {
  struct TestCase {
    TimeLawModel model;
    std::vector<std::pair<std::size_t, double>> outliers;  // calibrant index, ppm off
  };
  const TestCase kCases[] = {
      // One point in the middle and one at the high-leverage low end of the range.
      {TimeLawModel::kTOF1, {{14, 20.0}}},
      {TimeLawModel::kTOF2, {{14, 20.0}}},
      {TimeLawModel::kTOF2, {{0, -25.0}}},
      // Several at once, of both signs.
      {TimeLawModel::kTOF2, {{3, 30.0}, {17, -15.0}, {28, 60.0}}},
  };
  for (const TestCase& test : kCases) {
    const std::vector<CalibrationPoint> points =
        AcquisitionPoints(test.model, 30, test.outliers, 23);
    FittedChain calibration(test.model, TrueConstants(test.model), TestComponents());
    const RobustFit fit = FitRejectingOutliers(points, calibration, OutlierRule{});
    std::vector<bool> expected(points.size(), true);
    for (const auto& outlier : test.outliers) expected[outlier.first] = false;
    EXPECT_EQ(fit.used, expected) << ModelName(test.model) << ", first outlier "
                                  << test.outliers.front().first;
    for (const auto& outlier : test.outliers) {
      EXPECT_NE(fit.reasons[outlier.first].find("outlier: error"), std::string::npos)
          << fit.reasons[outlier.first];
      EXPECT_NE(fit.reasons[outlier.first].find("degrees of freedom"), std::string::npos);
    }
    // The fit is the weighted fit of the used points only.
    std::vector<double> raws;
    std::vector<double> masses;
    std::vector<double> scales;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (!expected[i]) continue;
      raws.push_back(points[i].raw);
      masses.push_back(points[i].referenceMass);
      scales.push_back(fit.rowScales[i]);
    }
    EXPECT_EQ(fit.constants, WeightedLawFit(test.model, raws, masses, scales).Constants());
  }
}

TEST(OutlierRejectionTest, NeverUsesFewerThanTwoPointsMoreThanTheConstants) {
  // A tail of 1 (a t limit of zero) makes every step exclude a point: the rule must stop at k + 2.
  OutlierRule excludeAll;
  excludeAll.tailProbability = 1.0;
  for (const TimeLawModel model : {TimeLawModel::kTOF1, TimeLawModel::kTOF2}) {
    const std::vector<CalibrationPoint> points = AcquisitionPoints(model, 12, {}, 5);
    FittedChain calibration(model, TrueConstants(model), TestComponents());
    const RobustFit fit = FitRejectingOutliers(points, calibration, excludeAll);
    EXPECT_EQ(CountUsed(fit), ConstantCount(model) + 2) << ModelName(model);
  }
  // With only k + 2 points nothing is excluded, however far one lies.
  FittedChain calibration(TimeLawModel::kTOF1, TrueConstants(TimeLawModel::kTOF1),
                          TestComponents());
  const std::vector<CalibrationPoint> five =
      AcquisitionPoints(TimeLawModel::kTOF1, 5, {{2, 500.0}}, 5);
  EXPECT_EQ(CountUsed(FitRejectingOutliers(five, calibration, OutlierRule{})), 5U);
}

TEST(OutlierRejectionTest, WithoutRejectionEveryPointIsUsed) {
  const std::vector<CalibrationPoint> points =
      AcquisitionPoints(TimeLawModel::kTOF2, 30, {{14, 20.0}}, 23);
  FittedChain calibration(TimeLawModel::kTOF2, TrueConstants(TimeLawModel::kTOF2),
                          TestComponents());
  OutlierRule rule = Unweighted();
  rule.rejectOutliers = false;
  const RobustFit fit = FitRejectingOutliers(points, calibration, rule);
  EXPECT_EQ(CountUsed(fit), points.size());
  EXPECT_EQ(fit.constants, FitTimeLaw(TimeLawModel::kTOF2, points, "all").constants);
}

TEST(OutlierRejectionTest, NoiseFreePointsAreNotSplitOverRoundingDifferences) {
  // Exact flight times leave errors of about 1e-9 ppm; the spread floor keeps them all.
  std::vector<double> raws;
  std::vector<double> masses;
  for (int i = 0; i < 12; ++i) {
    masses.push_back(150.0 + 230.0 * i);
    raws.push_back(TrueTime(TimeLawModel::kTOF2, masses.back()));
  }
  FittedChain calibration(TimeLawModel::kTOF2, TrueConstants(TimeLawModel::kTOF2),
                          TestComponents());
  const RobustFit fit =
      FitRejectingOutliers(Testing::PointsOf(raws, masses), calibration, OutlierRule{});
  EXPECT_EQ(CountUsed(fit), masses.size());
  EXPECT_DOUBLE_EQ(fit.ruleSpreadPpm, kSpreadFloorPpm);
}

TEST(OutlierRejectionTest, CalibrantsAFewPpmOffAreNotOutliersOfARestThatAgreesByChance) {
  // Eight calibrants on the law exactly (a spread far below any TOF's noise) and two 2 ppm off, as
  // 1 ppm noise gives often: judged by the exact ones' spread they would be 20 spreads away.
  // An 8 ppm outlier among the same calibrants is still excluded.
  struct Case {
    std::vector<std::pair<std::size_t, double>> offsetsPpm;
    std::size_t used;
  };
  for (const Case& test : {Case{{{3, 2.0}, {6, -2.0}}, 10}, Case{{{3, 2.0}, {6, 8.0}}, 9}}) {
    std::vector<double> raws;
    std::vector<double> masses;
    for (std::size_t i = 0; i < 10; ++i) {
      masses.push_back(150.0 + 300.0 * static_cast<double>(i));
      double ppm = 0.0;
      for (const auto& [at, offset] : test.offsetsPpm) ppm += at == i ? offset : 0.0;
      raws.push_back(TrueTime(TimeLawModel::kTOF1, masses.back() * (1.0 + ppm * 1e-6)));
    }
    FittedChain calibration(TimeLawModel::kTOF1, TrueConstants(TimeLawModel::kTOF1),
                            TestComponents());
    const RobustFit fit =
        FitRejectingOutliers(Testing::PointsOf(raws, masses), calibration, OutlierRule{});
    EXPECT_EQ(CountUsed(fit), test.used) << test.offsetsPpm.back().second;
    EXPECT_TRUE(fit.used[3]);
  }
}

TEST(OutlierRejectionTest, AnOutlierThatPushedAGoodEndCalibrantOutTradesPlacesWithIt) {
  // A found set (tof1, 30 calibrants at 100, 200, ... 3000 Da, 1 ppm noise, the one at 200 Da an
  // outlier, 7.6 ppm low under the others' law), fitted as a correction of a start 200 ppm off:
  // the outlier once kept its place and the good calibrant at 100 Da stayed out, as taking it
  // back pushed the outlier out.
  const std::vector<double> raws = {
      15101.993221242712, 21317.114806275837, 26086.759178497861, 30107.980774534029,
      33651.016784039093, 36854.371132060282, 39800.221439657325, 42542.370793300463,
      45117.995939376837, 47554.175340010392, 49871.338406228417, 52085.53411439724,
      54209.271237389636, 56252.853215709561, 58224.781673923368, 60131.998941882164,
      61980.594413559978, 63775.67435755831,  65521.520332305838, 67222.080925230286,
      68880.682945936787, 70500.28881733671,  72083.462658960329, 73632.639571754728,
      75149.965432489465, 76637.290774165784, 78096.246490585254, 79528.486567250191,
      80935.551006003836, 82318.362377387297};
  std::vector<double> masses;
  for (std::size_t i = 0; i < raws.size(); ++i)
    masses.push_back(100.0 * static_cast<double>(i + 1));
  const std::vector<double> start = {100.02, 1500.3, 0.020004};
  FittedChain calibration(TimeLawModel::kTOF1, start, TestComponents());
  OutlierRule rule;
  rule.correctedStart = start;
  const RobustFit fit = FitRejectingOutliers(Testing::PointsOf(raws, masses), calibration, rule);
  EXPECT_TRUE(fit.used[0]) << fit.reasons[0];
  EXPECT_FALSE(fit.used[1]);
  EXPECT_EQ(CountUsed(fit), raws.size() - 1);
}

TEST(OutlierRejectionTest, TooFewPointsToFitIsADataError) {
  const std::vector<CalibrationPoint> points = AcquisitionPoints(TimeLawModel::kTOF2, 5, {}, 3);
  FittedChain calibration(TimeLawModel::kTOF2, TrueConstants(TimeLawModel::kTOF2),
                          TestComponents());
  EXPECT_THROW(FitRejectingOutliers(points, calibration, OutlierRule{}), DataError);
}

}  // namespace
}  // namespace Tavix::Host
