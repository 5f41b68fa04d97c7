// The leave-one-out error, checked against direct refits by an independent computation.
#include "host/calibrate/LeaveOneOut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "calibrate/SyntheticAcquisition.h"
#include "host/ReferenceCalibration.h"

namespace Tavix::Host {
namespace {

using Testing::AcquisitionSpec;
using Testing::MakeAcquisition;
using Testing::TestComponents;
using Testing::TrueConstants;

/// The host fits by QR in double, the reference by normal equations in long double, and the
/// module inverts the law in closed form or by iteration where the reference bisects: the ppm
/// errors agree to about 1e-7 ppm on these well-conditioned sets.
constexpr double kErrorTolerancePpm = 1e-5;

TEST(LeaveOneOutTest, EachErrorIsThatOfADirectRefitWithoutThePoint) {
  for (const TimeLawModel model : {TimeLawModel::kTOF1, TimeLawModel::kTOF2}) {
    AcquisitionSpec spec;
    spec.model = model;
    spec.calibrants = 12;
    spec.seed = 41;
    const Testing::Acquisition acquisition = MakeAcquisition(spec);
    std::vector<double> raws;
    for (const std::size_t own : acquisition.ownPeak) raws.push_back(acquisition.peakRaws[own]);
    const std::vector<double>& masses = acquisition.referenceMasses;
    // One point 15 ppm off: its own leave-one-out error shows it in full.
    raws[5] = Testing::TrueTime(model, masses[5] * (1.0 + 15e-6));

    FittedChain calibration(model, TrueConstants(model), TestComponents());
    // Unit row scales: the unweighted fit, which the reference computes.
    const std::vector<double> errors = LeaveOneOutErrorsPpm(
        Testing::PointsOf(raws, masses), std::vector<double>(masses.size(), 1.0), calibration);
    ASSERT_EQ(errors.size(), masses.size());
    double sum = 0.0;
    for (std::size_t left = 0; left < masses.size(); ++left) {
      std::vector<double> otherRaws;
      std::vector<double> otherMasses;
      for (std::size_t i = 0; i < masses.size(); ++i) {
        if (i == left) continue;
        otherRaws.push_back(raws[i]);
        otherMasses.push_back(masses[i]);
      }
      const std::vector<double> constants =
          Testing::ReferenceFit(otherRaws, otherMasses, ConstantCount(model));
      const long double mass = Testing::ReferenceMass(constants, raws[left]);
      const double expected = static_cast<double>((mass - masses[left]) / masses[left] * 1e6L);
      EXPECT_NEAR(errors[left], expected, kErrorTolerancePpm) << ModelName(model) << " " << left;
      sum += expected * expected;
    }
    EXPECT_NEAR(RootMeanSquare(errors), std::sqrt(sum / static_cast<double>(masses.size())),
                kErrorTolerancePpm);
    EXPECT_GT(std::fabs(errors[5]), 10.0) << "the off point is predicted from the others";
    EXPECT_EQ(calibration.Constants(), TrueConstants(model)) << "the calibration is restored";
  }
}

TEST(LeaveOneOutTest, NeedsOnePointMoreThanAFit) {
  // TOF1 fits need 4 points; leaving one out of 4 leaves 3: no figure.
  FittedChain calibration(TimeLawModel::kTOF1, TrueConstants(TimeLawModel::kTOF1),
                          TestComponents());
  std::vector<double> masses = {200.0, 900.0, 1600.0, 2300.0};
  std::vector<double> raws;
  for (const double mass : masses) raws.push_back(Testing::TrueTime(TimeLawModel::kTOF1, mass));
  EXPECT_TRUE(LeaveOneOutErrorsPpm(Testing::PointsOf(raws, masses), std::vector<double>(4, 1.0),
                                   calibration)
                  .empty());
  masses.push_back(2900.0);
  raws.push_back(Testing::TrueTime(TimeLawModel::kTOF1, 2900.0));
  EXPECT_EQ(LeaveOneOutErrorsPpm(Testing::PointsOf(raws, masses), std::vector<double>(5, 1.0),
                                 calibration)
                .size(),
            5U);
}

TEST(LeaveOneOutTest, ARefitWhoseLawGivesNoMassLeavesNoFigureAndTheCalibrationRestored) {
  // Flight times that fall as m/z grows (wrong matches): the others' tof1 law has c2 < 0, so it
  // does not rise from m = 0 and the module converts nothing with it.
  FittedChain calibration(TimeLawModel::kTOF1, TrueConstants(TimeLawModel::kTOF1),
                          TestComponents());
  const std::vector<double> masses = {200.0, 900.0, 1600.0, 2300.0, 2900.0};
  std::vector<double> raws;
  for (auto mass = masses.rbegin(); mass != masses.rend(); ++mass) {
    raws.push_back(Testing::TrueTime(TimeLawModel::kTOF1, *mass));
  }
  EXPECT_TRUE(LeaveOneOutErrorsPpm(Testing::PointsOf(raws, masses), std::vector<double>(5, 1.0),
                                   calibration)
                  .empty());
  EXPECT_EQ(calibration.Constants(), TrueConstants(TimeLawModel::kTOF1));
}

TEST(LeaveOneOutTest, TheFigureIsTheInteriorRmsWithTheEndsApart) {
  // Masses out of order: the ends are found by mass, not by place.
  const LeaveOneOutFigure figure =
      SplitLeaveOneOut({3.0, -10.0, 4.0, 20.0}, {800.0, 100.0, 1500.0, 2900.0});
  EXPECT_DOUBLE_EQ(figure.lowEndPpm, -10.0);
  EXPECT_DOUBLE_EQ(figure.highEndPpm, 20.0);
  EXPECT_EQ(figure.interiorCount, 2U);
  EXPECT_DOUBLE_EQ(figure.interiorPpm, std::sqrt(12.5));
  EXPECT_TRUE(std::isnan(SplitLeaveOneOut({}, {}).interiorPpm));
}

TEST(LeaveOneOutTest, RootMeanSquareOfNothingIsNaN) {
  EXPECT_TRUE(std::isnan(RootMeanSquare({})));
  EXPECT_DOUBLE_EQ(RootMeanSquare({3.0, -4.0}), std::sqrt(12.5));
}

}  // namespace
}  // namespace Tavix::Host
