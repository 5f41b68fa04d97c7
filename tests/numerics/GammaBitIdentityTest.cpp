// Gamma against a frozen copy of its earlier form (PreviousGamma): the same bits and the same
// status on random arguments of every range, a grid over the whole domain, the special values and
// the neighbours of the integers. The regular test runs a smaller set; the disabled one is the
// recorded check on over 4e7 arguments, run with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

#include "PreviousGamma.h"
#include "numerics/CSpecialFunctions.h"

namespace TAVIX::NTB {
namespace {

using SF = CSpecialFunctions;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// A random argument range, (lower, upper), in which the arguments are uniform.
struct ArgumentRange {
  const char* name;
  double lower;
  double upper;
};

// Every branch of Gamma: the recurrence on both sides of zero, the Stirling and reflection ranges
// up to a little past the overflow and underflow limits, and the tiny arguments next to zero.
constexpr ArgumentRange kRanges[] = {
    {"(0, 10]", 0.0, 10.0},
    {"(10, 171.7)", 10.0, 171.7},
    {"(-10, 0)", -10.0, 0.0},
    {"(-170.6, -10)", -170.6, -10.0},
    {"(-1e-300, 1e-300)", -1e-300, 1e-300},
};

std::uint64_t BitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

/// Counts the arguments compared and reports the first few that differ.
class IdentityCheck {
 public:
  void Compare(double x) {
    const SF functions{};
    int32_t status = SF::statusSuccess;
    int32_t previousStatus = SF::statusSuccess;
    const double value = functions.Gamma(status, x);
    const double previous = testsupport::PreviousGamma(previousStatus, x);
    ++m_compared;
    if (BitsOf(value) != BitsOf(previous) || status != previousStatus) {
      ++m_differing;
      if (m_differing <= kReportedDifferences) {
        ADD_FAILURE() << "Gamma(" << std::hexfloat << x << ") = " << value << " status " << status
                      << ", previously " << previous << " status " << previousStatus
                      << std::defaultfloat;
      }
    }
  }
  long long compared() const { return m_compared; }
  long long differing() const { return m_differing; }

 private:
  static constexpr long long kReportedDifferences = 10;
  long long m_compared = 0;
  long long m_differing = 0;
};

void CompareRandom(IdentityCheck& check, long long perRange) {
  std::mt19937_64 generator(4102);
  for (const ArgumentRange& range : kRanges) {
    std::uniform_real_distribution<double> uniform(range.lower, range.upper);
    for (long long i = 0; i < perRange; ++i) check.Compare(uniform(generator));
  }
}

// k / steps for every integer k with |k / steps| <= 171: the integers, the half-integers and the
// poles among them.
void CompareGrid(IdentityCheck& check, int stepsPerUnit) {
  const int last = 171 * stepsPerUnit;
  for (int k = -last; k <= last; ++k) check.Compare(static_cast<double>(k) / stepsPerUnit);
}

// The integers -12 ... 12 and their neighbours one ulp either side.
void CompareAroundIntegers(IdentityCheck& check) {
  for (int k = -12; k <= 12; ++k) {
    const double x = k;
    check.Compare(std::nextafter(x, -kInfinity));
    check.Compare(x);
    check.Compare(std::nextafter(x, kInfinity));
  }
}

// The special values and each limit of Gamma with its neighbours.
void CompareSpecials(IdentityCheck& check) {
  const double specials[] = {0.0,
                             -0.0,
                             kInfinity,
                             -kInfinity,
                             std::numeric_limits<double>::quiet_NaN(),
                             SF::invalidValue,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             -std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             2.2474362225598545e-308,
                             -2.2474362225598545e-308,
                             171.61447887182297,
                             -170.5674972726612,
                             10.0,
                             -10.0,
                             0.5,
                             -0.5};
  for (const double x : specials) {
    check.Compare(std::nextafter(x, -kInfinity));
    check.Compare(x);
    check.Compare(std::nextafter(x, kInfinity));
  }
}

TEST(GammaBitIdentityTest, GammaGivesThePreviousBitsAndStatusOnEveryKindOfArgument) {
  IdentityCheck check;
  CompareSpecials(check);
  CompareAroundIntegers(check);
  CompareGrid(check, 64);
  CompareRandom(check, 20000);
  EXPECT_EQ(check.differing(), 0) << "of " << check.compared() << " arguments";
}

// The recorded check: 1e7 random arguments per range, the grid of 1/4096 over ±171 and the rest.
TEST(GammaBitIdentityTest, DISABLED_GammaGivesThePreviousBitsAndStatusOnFortyMillionArguments) {
  IdentityCheck check;
  CompareSpecials(check);
  CompareAroundIntegers(check);
  CompareGrid(check, 4096);
  CompareRandom(check, 10000000);
  std::cout << "compared " << check.compared() << " arguments, " << check.differing()
            << " differ\n";
  EXPECT_EQ(check.differing(), 0) << "of " << check.compared() << " arguments";
}

}  // namespace
}  // namespace TAVIX::NTB
