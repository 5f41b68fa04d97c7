// The choice between fitting every constant and a correction of the starting law (an offset and
// a scale of its flight times), and the correction's fit itself.
#include "host/calibrate/StartCorrectionChoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "calibrate/SyntheticAcquisition.h"
#include "host/fit/StudentT.h"
#include "host/fit/WeightedLawFit.h"

namespace Tavix::Host {
namespace {

using Testing::AcquisitionPoints;
using Testing::TestComponents;
using Testing::TrueConstants;

constexpr double kPpm = 1e-6;
/// The drift of the starting constants: every one scaled by this much.
constexpr double kDriftPpm = 200.0;

std::vector<double> Scaled(std::vector<double> constants, double ppm) {
  for (double& constant : constants) constant *= 1.0 + ppm * kPpm;
  return constants;
}

ChosenFit Choose(TimeLawModel model, const std::vector<CalibrationPoint>& points,
                 const std::vector<double>& start) {
  FittedChain calibration(model, start, TestComponents());
  return FitFreeOrCorrected(points, calibration, OutlierRule{}, start);
}

TEST(StartCorrectionChoiceTest, TheCorrectionOfAStartAtAnyOffsetAndScaleGivesTheTrueLawExactly) {
  for (const TimeLawModel model : {TimeLawModel::kTOF1, TimeLawModel::kTOF2}) {
    const std::vector<double>& truth = TrueConstants(model);
    // The start: the true times scaled by 1 + 300 ppm, then moved by 2 ns.
    std::vector<double> start = Scaled(truth, 300.0);
    start[0] += 2.0;
    std::vector<double> raws;
    std::vector<double> masses;
    for (double mass = 100.0; mass <= 3000.0; mass += 290.0) {
      masses.push_back(mass);
      raws.push_back(EvaluateTimeLaw(model, truth, mass));
    }
    const WeightedLawFit fit(StartCorrection(model, start), raws, masses,
                             PpmRowScales(model, start, masses));
    ASSERT_TRUE(fit.Determined());
    for (std::size_t j = 0; j < truth.size(); ++j) {
      EXPECT_NEAR(fit.Constants()[j], truth[j], 1e-9 * std::fabs(truth[j])) << "c" << j + 1;
    }
    const std::vector<double> leverages = fit.Leverages();
    EXPECT_NEAR(std::accumulate(leverages.begin(), leverages.end(), 0.0), 2.0, 1e-9)
        << "two columns, so the leverages sum to two";
  }
}

TEST(StartCorrectionChoiceTest, ADriftedStartIsCorrectedAndItsLowestCalibrantJudgedAsAnOutlier) {
  // The lowest calibrant 25 ppm off: the free tof2 law, pinned there (leverage above 0.9), uses
  // it; the correction, whose two constants the others fix well enough (their prediction there
  // is good to about 3 ppm), excludes it, in these seeds. (Errors there that the correction's
  // outlier rule lets through are the quality gates' to refuse: the families test holds the
  // whole run to "right or refused" over many seeds.)
  for (const std::uint64_t seed : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{4}}) {
    const std::vector<CalibrationPoint> points =
        AcquisitionPoints(TimeLawModel::kTOF2, 10, {{0, 25.0}}, seed);
    const ChosenFit chosen =
        Choose(TimeLawModel::kTOF2, points, Scaled(TrueConstants(TimeLawModel::kTOF2), kDriftPpm));
    EXPECT_TRUE(chosen.corrected) << "seed " << seed << ": " << chosen.why;
    EXPECT_FALSE(chosen.fit.used[0]) << "seed " << seed;
    EXPECT_EQ(std::count(chosen.fit.used.begin(), chosen.fit.used.end(), true), 9)
        << "seed " << seed;
    EXPECT_NE(chosen.why.find("a correction of the starting law"), std::string::npos);
  }
}

TEST(StartCorrectionChoiceTest, AStartOfAnotherShapeKeepsEveryConstantFree) {
  // A tof1-like start of a tof2 instrument (c4 = c5 = 0): no offset and scale of it follows the
  // truth, so the F test favours the free constants by far, and no calibrant is called pinned.
  std::vector<double> start = Scaled(TrueConstants(TimeLawModel::kTOF2), kDriftPpm);
  start[3] = start[4] = 0.0;
  const ChosenFit chosen =
      Choose(TimeLawModel::kTOF2, AcquisitionPoints(TimeLawModel::kTOF2, 30, {}, 5), start);
  EXPECT_FALSE(chosen.corrected) << chosen.why;
  EXPECT_EQ(std::count(chosen.fit.used.begin(), chosen.fit.used.end(), true), 30);
  EXPECT_TRUE(chosen.pinnedDisagreeing.empty());
  EXPECT_EQ(chosen.why.rfind("every constant: the free constants' F ", 0), 0U) << chosen.why;
}

TEST(StartCorrectionChoiceTest, FreeConstantsThatBendToFollowOutliersLoseToTheCorrection) {
  // Two outliers of opposite sign in the middle: the free tof2 law bends through them (its
  // spread grows), the correction excludes both although the free fit's leverage there is low.
  const std::vector<CalibrationPoint> points =
      AcquisitionPoints(TimeLawModel::kTOF2, 10, {{3, 11.0}, {5, -11.0}}, 7);
  const ChosenFit chosen =
      Choose(TimeLawModel::kTOF2, points, Scaled(TrueConstants(TimeLawModel::kTOF2), kDriftPpm));
  EXPECT_TRUE(chosen.corrected) << chosen.why;
  EXPECT_FALSE(chosen.fit.used[3]);
  EXPECT_FALSE(chosen.fit.used[5]);
}

TEST(StartCorrectionChoiceTest, FisherTailsAreTheTabulatedOnes) {
  // Upper 5 % and 1 % points of F from the standard tables.
  EXPECT_NEAR(FisherTail(6.61, 1.0, 5.0), 0.05, 1e-3);
  EXPECT_NEAR(FisherTail(3.01, 3.0, 24.0), 0.05, 1e-3);
  EXPECT_NEAR(FisherTail(4.72, 3.0, 24.0), 0.01, 2e-4);
  EXPECT_EQ(FisherTail(0.0, 3.0, 5.0), 1.0);
}

}  // namespace
}  // namespace Tavix::Host
