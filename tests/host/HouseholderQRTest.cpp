// Tests that the fit's in-place QR gives Eigen's column-pivoting Householder QR to the bit: the
// factors, the reflectors' coefficients, the pivots, the rank and the solution.
#include "host/fit/HouseholderQR.h"

#include <gtest/gtest.h>

#include <Eigen/QR>
#include <cmath>
#include <cstddef>
#include <random>

namespace Tavix::Host {
namespace {

struct QrCase {
  const char* what;
  Eigen::Index rows;
  Eigen::Index columns;
  bool repeatedColumn;  // the last column repeats the first: a pivot near zero
};

/// Whether two doubles have the same bits' value (NaN with NaN).
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Systems like the fit's (columns of powers of a mass, scaled to unit norm, noisy times) and
// plain random ones; heights from the least a fit takes to a few hundred thousand rows.
TEST(HouseholderQRTest, GivesTheBitsOfEigensColumnPivotingQR) {
  const QrCase kCases[] = {
      {"smallest TOF1 fit", 4, 3, false},
      {"smallest TOF2 fit", 6, 5, false},
      {"calibrant set", 31, 5, false},
      {"thousand points", 1000, 3, false},
      {"odd height", 65537, 5, false},
      {"two hundred thousand", 200000, 3, false},
      {"nearly rank deficient", 500, 4, true},
      {"one column", 50, 1, false},
      {"square", 5, 5, false},
  };
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mass(100.0, 3000.0);
  std::normal_distribution<double> noise(0.0, 1e-3);
  for (const QrCase& test : kCases) {
    for (int form = 0; form < 2; ++form) {
      Eigen::MatrixXd design(test.rows, test.columns);
      Eigen::VectorXd times(test.rows);
      for (Eigen::Index i = 0; i < test.rows; ++i) {
        const double m = mass(random);
        for (Eigen::Index j = 0; j < test.columns; ++j) {
          design(i, j) = form == 0 ? std::pow(m, 0.5 * static_cast<double>(j)) : noise(random);
        }
        if (test.repeatedColumn) design(i, test.columns - 1) = design(i, 0);
        times(i) = 100.0 + 1500.0 * std::sqrt(m) + 0.02 * m + noise(random);
      }
      for (Eigen::Index j = 0; j < test.columns; ++j) design.col(j) /= design.col(j).norm();

      Eigen::MatrixXd copy = design;
      Eigen::ColPivHouseholderQR<Eigen::Ref<Eigen::MatrixXd>> reference(copy);
      InPlaceHouseholderQR qr(design);
      for (const double threshold : {0.0, 1e-12, 1e-3}) {
        if (threshold > 0.0) {
          reference.setThreshold(threshold);
          qr.setThreshold(threshold);
        }
        EXPECT_EQ(qr.rank(), reference.rank()) << test.what << ", threshold " << threshold;
      }
      EXPECT_EQ(qr.nonzeroPivots(), reference.nonzeroPivots()) << test.what;
      ASSERT_EQ(qr.colsPermutation().indices(), reference.colsPermutation().indices()) << test.what;
      bool factorsSame = true;
      for (Eigen::Index j = 0; j < test.columns; ++j) {
        for (Eigen::Index i = 0; i < test.rows; ++i) {
          factorsSame = factorsSame && Same(qr.matrixQR()(i, j), reference.matrixQR()(i, j));
        }
        EXPECT_TRUE(Same(qr.hCoeffs()(j < qr.hCoeffs().size() ? j : 0),
                         reference.hCoeffs()(j < qr.hCoeffs().size() ? j : 0)))
            << test.what << ", coefficient " << j;
      }
      EXPECT_TRUE(factorsSame) << test.what << ", form " << form;
      const Eigen::VectorXd expected = reference.solve(times);
      const Eigen::VectorXd solution = qr.solve(times);
      ASSERT_EQ(solution.size(), expected.size()) << test.what;
      for (Eigen::Index j = 0; j < expected.size(); ++j) {
        EXPECT_TRUE(Same(solution(j), expected(j))) << test.what << ", form " << form << ", x" << j;
      }
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
