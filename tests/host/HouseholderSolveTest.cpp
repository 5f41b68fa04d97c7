// Tests that the fit's least-squares solve gives the decomposition's own solution to the bit.
#include "host/HouseholderSolve.h"

#include <gtest/gtest.h>

#include <Eigen/QR>
#include <cmath>
#include <cstddef>
#include <random>

namespace Tavix::Host {
namespace {

struct SolveCase {
  const char* what;
  Eigen::Index rows;
  Eigen::Index columns;
  bool repeatedColumn;  // the last column repeats the first: a pivot near zero
};

// Systems like the fit's (columns of powers of a mass, scaled to unit norm, noisy times) and
// plain random ones; heights from the least a fit takes to past the reflectors' blocking sizes.
TEST(HouseholderSolveTest, GivesTheBitsOfTheDecompositionsSolve) {
  const SolveCase kCases[] = {
      {"smallest TOF1 fit", 4, 3, false},      {"smallest TOF2 fit", 6, 5, false},
      {"calibrant set", 31, 5, false},         {"thousand points", 1000, 3, false},
      {"odd height", 65537, 5, false},         {"two hundred thousand", 200000, 3, false},
      {"nearly rank deficient", 500, 4, true}, {"one column", 50, 1, false},
  };
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mass(100.0, 3000.0);
  std::normal_distribution<double> noise(0.0, 1e-3);
  for (const SolveCase& test : kCases) {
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
      const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> reference(copy);
      const Eigen::ColPivHouseholderQR<Eigen::Ref<Eigen::MatrixXd>> inPlace(design);
      const Eigen::VectorXd expected = reference.solve(times);
      const Eigen::VectorXd solution = SolveWithOneCopy(inPlace, times);
      ASSERT_EQ(solution.size(), expected.size()) << test.what;
      for (Eigen::Index j = 0; j < expected.size(); ++j) {
        EXPECT_EQ(solution(j), expected(j)) << test.what << ", form " << form << ", x" << j;
      }
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
