// Tests of the least-squares fit of the time laws.
#include <gtest/gtest.h>

#include <Eigen/QR>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "host/ReferenceCalibration.h"
#include "host/fit/TimeLaw.h"
#include "host/fit/TimeLawFit.h"
#include "host/fit/WeightedLawFit.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::kSampleConstants;
using Testing::kTuningMixMasses;

/// Constants are compared by what they contribute to a flight time: |Δc_j| · max_i m_i^(j/2).
/// The scaled systems have condition numbers below 2e3 (TOF2 on the tuning mix), so double
/// rounding of times up to 8e4 ns moves the fit by at most about 2e3 · 1.1e-16 · 8e4 ns ≈ 2e-8
/// ns (measured: below 2e-9 ns); 1e-7 ns leaves room and is a hundred-thousandth of the sample's
/// noise.
constexpr double kTimeToleranceNs = 1e-7;
/// Standard deviation of the synthetic noise: 0.5 ppm of the flight time, as in the sample.
constexpr double kNoiseRelative = 0.5e-6;
/// Seed of the synthetic noise: any fixed value.
constexpr unsigned kNoiseSeed = 12345;

std::vector<CalibrationPoint> PointsOfLaw(const std::vector<double>& constants,
                                          const std::vector<double>& masses, double noise) {
  std::mt19937 generator(kNoiseSeed);
  std::normal_distribution<double> gauss(0.0, noise);
  std::vector<CalibrationPoint> points;
  for (std::size_t i = 0; i < masses.size(); ++i) {
    const double time = static_cast<double>(Testing::ReferenceTime(constants, masses[i]));
    points.push_back(CalibrationPoint{time * (1.0 + gauss(generator)), masses[i], i + 1});
  }
  return points;
}

void ExpectSameContribution(const std::vector<double>& actual, const std::vector<double>& expected,
                            const std::vector<double>& masses, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  double largestMass = 0.0;
  for (const double mass : masses) largestMass = std::max(largestMass, mass);
  for (std::size_t j = 0; j < actual.size(); ++j) {
    const double term = LawTerm(j, largestMass);
    EXPECT_NEAR(actual[j] * term, expected[j] * term, kTimeToleranceNs)
        << what << ": c" << j + 1 << " = " << actual[j] << ", expected " << expected[j];
  }
}

// The fit builds its design matrix a column at a time: each column holds LawTerm's own values,
// to the bit, for masses of every size (the columns' loops may run in vector registers).
TEST(TimeLawFitTest, ATermColumnHoldsTheBitsOfTheTermOfEachMass) {
  std::mt19937_64 random(20261223);
  std::uniform_real_distribution<double> exponent(-30.0, 30.0);
  std::vector<double> masses = {0.0, 1.0, 2.0, 118.08625505, 2721.89, 1e-300, 1e300, 4.9e-324};
  for (int i = 0; i < 1001; ++i) masses.push_back(std::pow(10.0, exponent(random)));
  for (std::size_t term = 0; term <= 6; ++term) {
    std::vector<double> column(masses.size());
    LawTermColumn(term, masses, column.data());
    for (std::size_t i = 0; i < masses.size(); ++i) {
      const double expected = LawTerm(term, masses[i]);
      EXPECT_TRUE(column[i] == expected || (std::isnan(column[i]) && std::isnan(expected)))
          << "term " << term << ", mass " << masses[i];
    }
  }
}

// The law and its slope share one square root of the mass among their terms: each must still be
// the sum of its terms' own values, in order, to the bit (the reports' figures are defined so).
TEST(TimeLawFitTest, TheLawAndItsSlopeHoldTheBitsOfTheSumsOfTheirTerms) {
  std::mt19937_64 random(20270101);
  std::uniform_real_distribution<double> exponent(-3.0, 4.0);
  std::vector<double> masses = {0.0, 1.0, 2.0, 118.08625505, 2721.89, 1e-300, 1e300, -1.0};
  for (int i = 0; i < 1001; ++i) masses.push_back(std::pow(10.0, exponent(random)));
  const std::vector<double> tof2 = {100.0, 1500.0, 0.02, 1e-4, -2e-7};
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (const double mass : masses) {
    for (std::size_t term = 0; term <= 6; ++term) {
      EXPECT_TRUE(same(LawTermOfRoot(term, mass, std::sqrt(mass)), LawTerm(term, mass)))
          << "term " << term << ", mass " << mass;
    }
    for (const TimeLawModel model : {TimeLawModel::kTOF1, TimeLawModel::kTOF2}) {
      const std::vector<double> constants(
          tof2.begin(), tof2.begin() + static_cast<std::ptrdiff_t>(ConstantCount(model)));
      double time = 0.0;
      double slope = 0.0;
      for (std::size_t j = 0; j < constants.size(); ++j) {
        time += constants[j] * LawTerm(j, mass);
        if (j > 0) slope += constants[j] * (static_cast<double>(j) / 2.0) * LawTerm(j, mass) / mass;
      }
      EXPECT_TRUE(same(EvaluateTimeLaw(model, constants, mass), time)) << "mass " << mass;
      EXPECT_TRUE(same(TimeLawSlope(model, constants, mass), slope)) << "mass " << mass;
    }
  }
}

TEST(TimeLawFitTest, RecoversKnownConstantsFromNoiseFreePoints) {
  struct TestCase {
    TimeLawModel model;
    std::vector<double> constants;  // the law the points are made with
  };
  const TestCase kCases[] = {
      // The sample's law, and its first three terms as a TOF1 law.
      {TimeLawModel::kTOF2, kSampleConstants},
      {TimeLawModel::kTOF1, {kSampleConstants[0], kSampleConstants[1], kSampleConstants[2]}},
      // Negative offset and a large quadratic term: signs and sizes do not matter to the fit.
      {TimeLawModel::kTOF2, {-250.0, 2100.0, -0.5, 3e-3, 1e-6}},
  };
  for (const TestCase& test : kCases) {
    const std::vector<CalibrationPoint> points = PointsOfLaw(test.constants, kTuningMixMasses, 0.0);
    const TimeLawFitResult fit = FitTimeLaw(test.model, points, "noise-free");
    EXPECT_EQ(fit.rank, ConstantCount(test.model));
    ExpectSameContribution(fit.constants, test.constants, kTuningMixMasses, ModelName(test.model));
  }
}

TEST(TimeLawFitTest, AgreesWithLongDoubleNormalEquationsOnNoisyPoints) {
  for (const TimeLawModel model : {TimeLawModel::kTOF1, TimeLawModel::kTOF2}) {
    const std::vector<CalibrationPoint> points =
        PointsOfLaw(kSampleConstants, kTuningMixMasses, kNoiseRelative);
    std::vector<double> times;
    for (const CalibrationPoint& point : points) times.push_back(point.raw);
    const std::vector<double> expected =
        Testing::ReferenceFit(times, kTuningMixMasses, ConstantCount(model));
    const TimeLawFitResult fit = FitTimeLaw(model, points, "noisy");
    ExpectSameContribution(fit.constants, expected, kTuningMixMasses, ModelName(model));
  }
}

TEST(TimeLawFitTest, RefusesFewerPointsThanConstantsPlusOne) {
  struct TestCase {
    TimeLawModel model;
    std::size_t points;  // taken from the start of the tuning mix
    bool accepted;
  };
  const TestCase kCases[] = {
      // One degree of freedom must be left: constants + 1 points are the fewest accepted.
      {TimeLawModel::kTOF1, 3, false},
      {TimeLawModel::kTOF1, 4, true},
      {TimeLawModel::kTOF2, 5, false},
      {TimeLawModel::kTOF2, 6, true},
      // No points at all.
      {TimeLawModel::kTOF2, 0, false},
  };
  for (const TestCase& test : kCases) {
    const std::vector<double> masses(kTuningMixMasses.begin(),
                                     kTuningMixMasses.begin() + static_cast<long>(test.points));
    const std::vector<CalibrationPoint> points = PointsOfLaw(kSampleConstants, masses, 0.0);
    if (test.accepted) {
      EXPECT_NO_THROW(FitTimeLaw(test.model, points, "few.csv")) << test.points;
      continue;
    }
    try {
      FitTimeLaw(test.model, points, "few.csv");
      ADD_FAILURE() << "fitted " << ModelName(test.model) << " to " << test.points << " points";
    } catch (const DataError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("few.csv: too few calibration points", 0), 0U) << message;
      EXPECT_NE(message.find(std::to_string(test.points) + " given, at least " +
                             std::to_string(ConstantCount(test.model) + 1) + " needed"),
                std::string::npos)
          << message;
    }
  }
}

TEST(TimeLawFitTest, ReportsRankDeficiencyWhenTheMassesDoNotDetermineTheConstants) {
  struct TestCase {
    TimeLawModel model;
    std::vector<double> masses;  // reference masses of the points
    const char* expected;        // substring of the message
  };
  const TestCase kCases[] = {
      // Enough points, but only three distinct masses for five constants.
      {TimeLawModel::kTOF2, {118.0, 118.0, 622.0, 622.0, 1222.0, 1222.0}, "rank 3 of 5"},
      // One mass repeated: only the sum of the terms at that mass is known.
      {TimeLawModel::kTOF1, {922.0, 922.0, 922.0, 922.0}, "rank 1 of 3"},
  };
  for (const TestCase& test : kCases) {
    const std::vector<CalibrationPoint> points = PointsOfLaw(kSampleConstants, test.masses, 0.0);
    try {
      FitTimeLaw(test.model, points, "degenerate.csv");
      ADD_FAILURE() << "fitted " << ModelName(test.model) << " to degenerate masses";
    } catch (const DataError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("rank deficient"), std::string::npos) << message;
      EXPECT_NE(message.find(test.expected), std::string::npos) << message;
    }
  }
}

TEST(TimeLawFitTest, RefusesMassesWhoseTermsOverflow) {
  // m^2 of 1e200 Da is beyond double: the column cannot be scaled.
  std::vector<CalibrationPoint> points;
  for (std::size_t i = 0; i < 6; ++i) {
    points.push_back(CalibrationPoint{1.0 + static_cast<double>(i),
                                      1e200 * (1.0 + static_cast<double>(i)), i + 1});
  }
  EXPECT_THROW(FitTimeLaw(TimeLawModel::kTOF2, points, "huge.csv"), DataError);
}

/// Points from which the fit streams through them in blocks (TimeLawFit.cpp).
constexpr std::size_t kStreamedPoints = 70000;

/// `count` reference masses spread over the tuning mix's range, 100..3000 Da.
std::vector<double> SpreadMasses(std::size_t count) {
  std::vector<double> masses(count);
  for (std::size_t i = 0; i < count; ++i) {
    masses[i] = 100.0 + 2900.0 * static_cast<double>(i) / static_cast<double>(count - 1);
  }
  return masses;
}

// A large fit goes through the points in blocks without the whole design matrix: it finds the
// constants the whole matrix's column-pivoting QR finds (Eigen's, on the same scaled columns),
// to the rounding of the method, for both laws, noisy and exact points.
TEST(TimeLawFitTest, AStreamedFitOfManyPointsFindsTheWholeMatrixConstants) {
  const std::vector<double> masses = SpreadMasses(kStreamedPoints);
  for (const TimeLawModel model : {TimeLawModel::kTOF1, TimeLawModel::kTOF2}) {
    for (const double noise : {0.0, kNoiseRelative}) {
      std::vector<double> constants(
          kSampleConstants.begin(),
          kSampleConstants.begin() + static_cast<std::ptrdiff_t>(ConstantCount(model)));
      const std::vector<CalibrationPoint> points = PointsOfLaw(constants, masses, noise);
      const auto rows = static_cast<Eigen::Index>(points.size());
      const auto columns = static_cast<Eigen::Index>(ConstantCount(model));
      Eigen::MatrixXd design(rows, columns);
      Eigen::VectorXd times(rows);
      for (Eigen::Index i = 0; i < rows; ++i) {
        const CalibrationPoint& point = points[static_cast<std::size_t>(i)];
        for (Eigen::Index j = 0; j < columns; ++j) {
          design(i, j) = LawTerm(static_cast<std::size_t>(j), point.referenceMass);
        }
        times(i) = point.raw;
      }
      const Eigen::VectorXd scales = design.colwise().norm();
      for (Eigen::Index j = 0; j < columns; ++j) design.col(j) /= scales(j);
      const Eigen::VectorXd scaled = design.colPivHouseholderQr().solve(times);
      std::vector<double> expected(static_cast<std::size_t>(columns));
      for (Eigen::Index j = 0; j < columns; ++j) {
        expected[static_cast<std::size_t>(j)] = scaled(j) / scales(j);
      }
      const TimeLawFitResult fit = FitTimeLaw(model, points, "many.csv");
      EXPECT_EQ(fit.rank, ConstantCount(model));
      ExpectSameContribution(fit.constants, expected, masses,
                             ModelName(model) + (noise > 0.0 ? ", noisy" : ", exact"));
      if (noise == 0.0) ExpectSameContribution(fit.constants, constants, masses, "the law");
    }
  }
}

// The streamed fit tells a rank deficiency as the whole-matrix one does.
TEST(TimeLawFitTest, AStreamedFitOfManyPointsOnTwoMassesIsRankDeficient) {
  std::vector<double> masses(kStreamedPoints, 922.0);
  for (std::size_t i = 0; i < masses.size(); i += 2) masses[i] = 1222.0;
  const std::vector<CalibrationPoint> points = PointsOfLaw(kSampleConstants, masses, 0.0);
  try {
    FitTimeLaw(TimeLawModel::kTOF2, points, "two-masses.csv");
    ADD_FAILURE() << "fitted five constants to two masses";
  } catch (const DataError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("rank 2 of 5"), std::string::npos) << message;
    EXPECT_NE(message.find("2 distinct reference masses"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace Tavix::Host
