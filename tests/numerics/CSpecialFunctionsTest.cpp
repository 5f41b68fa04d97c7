// Tests of CSpecialFunctions: Gamma against high-precision reference values in each of its input
// ranges, its status codes and sentinels, and its Chebyshev-series and log-gamma helpers.
#include "numerics/CSpecialFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "support/GammaTolerance.h"

namespace TAVIX::NTB {
namespace {

using SF = CSpecialFunctions;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reference values: Gamma(x) (and the log-gamma correction) evaluated with Python's mpmath 1.3.0
// at 50 significant digits (mp.dps = 50) at the exact binary value of each double argument x,
// printed to 40 digits and read back by Python's float(), i.e. rounded once to the nearest double.
// Every Gamma reference was recomputed at 80 digits (same double) and agrees with Python's
// math.gamma to 1e-12; the correction references were computed at 700 digits (ln Gamma(x) minus
// Stirling's approximation cancels up to 600 digits at x = 1e300) and, from x = 1000 on, agree
// exactly with the Bernoulli-number asymptotic series.

// Tolerances (measured accuracy per input range) are shared with the Gamma fuzz target.
using testsupport::kRecurrenceUlps;
using testsupport::kSeriesUlps;
using testsupport::StirlingToleranceUlps;
using testsupport::UlpsFrom;

class GammaTest : public ::testing::Test {
 protected:
  SF functions;
  int32_t status = SF::statusSuccess;
};

TEST_F(GammaTest, SmallIntegersGiveExactFactorials) {
  // Gamma(1) and Gamma(2) come straight from the series at y = 0; Gamma(k) for k up to 10 then
  // multiplies exact integers, so any error in the series at its end point shows here.
  double factorial = 1.0;  // (k - 1)!
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(functions.Gamma(status, k), factorial) << "x = " << k;
    factorial *= k;
  }
  EXPECT_EQ(status, SF::statusSuccess);
}

TEST_F(GammaTest, HalfIntegersGivePlusAndMinusMultiplesOfSqrtPi) {
  // sqrt(pi) from the mpmath computation above; -2 sqrt(pi) is its exact double.
  constexpr double kSqrtPi = 1.772453850905516;
  constexpr double kHalfIntegerUlps = 2.0;
  EXPECT_LE(UlpsFrom(functions.Gamma(status, 0.5), kSqrtPi), kHalfIntegerUlps);
  EXPECT_LE(UlpsFrom(functions.Gamma(status, -0.5), -2.0 * kSqrtPi), kHalfIntegerUlps);
  EXPECT_EQ(status, SF::statusSuccess);
}

TEST_F(GammaTest, StirlingBranchReachesTenFactorialAndTheTopOfTheRange) {
  // 11 is the first integer past the recurrence range; 10! = 3628800 is exact.
  constexpr double kTenFactorial = 3628800.0;
  constexpr double kTenFactorialRelative = 1e-14;
  EXPECT_NEAR(functions.Gamma(status, 11.0), kTenFactorial, kTenFactorialRelative * kTenFactorial);

  // Gamma(171.5) = 9.4833675668248e307 (mpmath reference above; the 11-digit 9.4833675668e307 is
  // 2.6e-12 away from it, so the full value is needed for a 1e-12 check).
  constexpr double kGamma171Point5 = 9.4833675668248e+307;
  constexpr double kGamma171Point5Relative = 1e-12;
  EXPECT_NEAR(functions.Gamma(status, 171.5), kGamma171Point5,
              kGamma171Point5Relative * kGamma171Point5);
  EXPECT_EQ(status, SF::statusSuccess);
}

TEST_F(GammaTest, RecurrenceRangeMatchesHighPrecisionReferences) {
  struct TestCase {
    double x;              // argument
    double expected;       // Gamma(x), mpmath reference
    double toleranceUlps;  // kSeriesUlps or kRecurrenceUlps, by range
  };
  const TestCase kCases[] = {
      // (0, 1]: one division of the series value by x; from the smallest argument that does not
      // overflow up to the last double below 1.
      {2.2474362225598545e-308, 4.44951447325606e+307, kSeriesUlps},
      {1e-300, 9.999999999999999e+299, kSeriesUlps},
      {1e-05, 99999.42279422555, kSeriesUlps},
      {0.1, 9.51350769866873, kSeriesUlps},
      {0.25, 3.625609908221908, kSeriesUlps},
      {0.75, 1.2254167024651776, kSeriesUlps},
      {0.9999999999999999, 1.0, kSeriesUlps},
      // (1, 2): the series alone, across its interval and through the minimum of Gamma.
      {1.0000000000000002, 0.9999999999999999, kSeriesUlps},
      {1.25, 0.906402477055477, kSeriesUlps},
      {1.4616321449683622, 0.8856031944108887, kSeriesUlps},
      {1.75, 0.9190625268488832, kSeriesUlps},
      {1.9999999999999998, 0.9999999999999999, kSeriesUlps},
      // [2, 10]: upward recurrence, 1 to 9 factors.
      {2.5, 1.329340388179137, kRecurrenceUlps},
      {3.7, 4.170651783796604, kRecurrenceUlps},
      {5.125, 29.021355539191546, kRecurrenceUlps},
      {7.75, 3057.8226711926072, kRecurrenceUlps},
      {9.999999999999998, 362879.99999999854, kRecurrenceUlps},
      // (-10, 0): downward recurrence, 1 to 11 divisors, between poles and next to zero.
      {-1e-300, -9.999999999999999e+299, kRecurrenceUlps},
      {-0.25, -4.901666809860711, kRecurrenceUlps},
      {-0.75, -4.834146544295877, kRecurrenceUlps},
      {-1.5, 2.363271801207355, kRecurrenceUlps},
      {-2.75, -1.0044979832303123, kRecurrenceUlps},
      {-4.125, -0.28287366566079214, kRecurrenceUlps},
      {-7.5, 0.00022384932885968948, kRecurrenceUlps},
      {-9.5, 2.772127911575102e-06, kRecurrenceUlps},
  };
  for (const TestCase& c : kCases) {
    int32_t caseStatus = SF::statusSuccess;
    const double actual = functions.Gamma(caseStatus, c.x);
    EXPECT_LE(UlpsFrom(actual, c.expected), c.toleranceUlps)
        << "x = " << c.x << ", Gamma = " << actual << ", expected " << c.expected;
    EXPECT_EQ(caseStatus, SF::statusSuccess) << "x = " << c.x;
  }
}

TEST_F(GammaTest, StirlingRangeMatchesHighPrecisionReferencesWithinTheExpErrorBudget) {
  struct TestCase {
    double x;         // argument, |x| > 10
    double expected;  // Gamma(x), mpmath reference
  };
  const TestCase kCases[] = {
      // (10, 171.6]: Stirling's formula, from just past the recurrence range to the largest
      // argument that does not overflow.
      {10.000000000000002, 362880.00000000146},
      {10.5, 1133278.3889487856},
      {11.25, 6552134.137490662},
      {25.3, 1.6227771176708765e+24},
      {50.5, 4.29046291235196e+63},
      {100.25, 2.94846628183877e+156},
      {150.75, 1.63154596407512e+262},
      {171.5, 9.4833675668248e+307},
      {171.61447887182297, 1.708481059359643e+308},
      // Below -10, away from poles: reflection of Stirling's formula, down to the smallest
      // argument that does not underflow.
      {-10.5, -2.640121820547716e-07},
      {-11.25, 6.027393816261932e-08},
      {-20.75, -1.8698500011951958e-19},
      {-33.5, 6.227609042535818e-38},
      {-55.5, 3.313939247684677e-74},
      {-100.25, -1.503087709322751e-158},
      {-150.5, -4.478447658150641e-264},
      {-170.5, -3.3127395215386074e-308},
      {-170.5674972726612, -2.3949604663495347e-308},
  };
  for (const TestCase& c : kCases) {
    int32_t caseStatus = SF::statusSuccess;
    const double actual = functions.Gamma(caseStatus, c.x);
    EXPECT_LE(UlpsFrom(actual, c.expected), StirlingToleranceUlps(c.x))
        << "x = " << c.x << ", Gamma = " << actual << ", expected " << c.expected;
    EXPECT_EQ(caseStatus, SF::statusSuccess) << "x = " << c.x;
  }
}

TEST_F(GammaTest, FailuresReturnTheirSentinelWithTheirStatus) {
  // Limits that Gamma evaluates (both are evaluated successfully above).
  constexpr double kLargestArgument = 171.61447887182297;
  constexpr double kSmallestArgument = -170.5674972726612;
  constexpr double kSmallestMagnitude = 2.2474362225598545e-308;
  const double kDenormMin = std::numeric_limits<double>::denorm_min();

  struct TestCase {
    double x;                // argument
    int32_t expectedStatus;  // status written
    double expectedResult;   // sentinel returned
  };
  const TestCase kCases[] = {
      // Poles in the recurrence range, zero of either sign included.
      {0.0, SF::statusRangeError, SF::invalidValue},
      {-0.0, SF::statusRangeError, SF::invalidValue},
      {-1.0, SF::statusRangeError, SF::invalidValue},
      {-3.0, SF::statusRangeError, SF::invalidValue},
      {-10.0, SF::statusRangeError, SF::invalidValue},
      // Poles below -10: sin(pi*y) is a rounding residue there, not zero, so these catch a pole
      // test that relies on it.
      {-11.0, SF::statusRangeError, SF::overflowValue},
      {-100.0, SF::statusRangeError, SF::overflowValue},
      {-170.0, SF::statusRangeError, SF::overflowValue},
      // Overflow above the largest argument.
      {std::nextafter(kLargestArgument, kInfinity), SF::statusRangeError, SF::overflowValue},
      {172.0, SF::statusRangeError, SF::overflowValue},
      {kInfinity, SF::statusRangeError, SF::overflowValue},
      // Overflow of Gamma(x) ~ 1/x next to zero, with the sign of x.
      {std::nextafter(kSmallestMagnitude, 0.0), SF::statusRangeError, SF::overflowValue},
      {1e-308, SF::statusRangeError, SF::overflowValue},
      {kDenormMin, SF::statusRangeError, SF::overflowValue},
      {-1e-308, SF::statusRangeError, SF::negativeOverflowValue},
      {-kDenormMin, SF::statusRangeError, SF::negativeOverflowValue},
      // Underflow below the smallest argument, poles there included.
      {std::nextafter(kSmallestArgument, -kInfinity), SF::statusUnderflow, SF::underflowValue},
      {-171.0, SF::statusUnderflow, SF::underflowValue},
      {-1e300, SF::statusUnderflow, SF::underflowValue},
      {-kInfinity, SF::statusUnderflow, SF::underflowValue},
  };
  for (const TestCase& c : kCases) {
    int32_t caseStatus = SF::statusSuccess;
    EXPECT_EQ(functions.Gamma(caseStatus, c.x), c.expectedResult) << "x = " << c.x;
    EXPECT_EQ(caseStatus, c.expectedStatus) << "x = " << c.x;
  }
}

TEST_F(GammaTest, NearNegativeIntegersWarnsAndStillReturnsTheComputedValue) {
  struct TestCase {
    double x;              // argument near a negative integer k
    double expected;       // Gamma(x), mpmath reference
    bool expectWarning;    // |x - k| / |x| < 2^-26
    double toleranceUlps;  // as in the reference tests for the range of x
  };
  const TestCase kCases[] = {
      // Recurrence range: the warning is set, yet the value stays accurate because the factor
      // x + i next to the pole is formed exactly.
      {-2.0 + 0x1p-27, 67108864.46139218, true, kRecurrenceUlps},
      {-2.0 - 0x1p-27, -67108863.538607836, true, kRecurrenceUlps},
      {-9.999999999999998, 155133915.73559147, true, kRecurrenceUlps},
      // ... but not 2^-24 away, nor next to zero, which is a pole but not a negative integer.
      {-2.0 + 0x1p-23, 4194304.461392279, false, kRecurrenceUlps},
      {-0x1p-30, -1073741824.5772157, false, kRecurrenceUlps},
      // Reflection range: here the digits really are lost in sin(pi*y).
      {-10.000000000000002, -155133915.7355902, true, StirlingToleranceUlps(-10.000000000000002)},
      {-20.0 + 0x1p-25, 1.379193856051434e-11, true, StirlingToleranceUlps(-20.0 + 0x1p-25)},
      {-20.0 - 0x1p-25, -1.3791936077451741e-11, true, StirlingToleranceUlps(-20.0 - 0x1p-25)},
      {-170.0 + 0x1p-20, 1.444840965893045e-301, true, StirlingToleranceUlps(-170.0 + 0x1p-20)},
      {-20.0 + 0x1p-20, 4.3099928275194075e-13, false, StirlingToleranceUlps(-20.0 + 0x1p-20)},
  };
  for (const TestCase& c : kCases) {
    int32_t caseStatus = SF::statusSuccess;
    const double actual = functions.Gamma(caseStatus, c.x);
    EXPECT_LE(UlpsFrom(actual, c.expected), c.toleranceUlps)
        << "x = " << c.x << ", Gamma = " << actual << ", expected " << c.expected;
    EXPECT_EQ(caseStatus, c.expectWarning ? SF::statusPrecisionWarning : SF::statusSuccess)
        << "x = " << c.x;
  }
}

TEST_F(GammaTest, NanAndInvalidValuePassThroughWithoutTouchingTheStatus) {
  // An earlier failure code must survive: the pass-through exists so that it is not replaced.
  status = SF::statusUnderflow;
  EXPECT_TRUE(std::isnan(functions.Gamma(status, kNaN)));
  EXPECT_EQ(status, SF::statusUnderflow);

  const double passed = functions.Gamma(status, SF::invalidValue);
  EXPECT_EQ(std::memcmp(&passed, &SF::invalidValue, sizeof passed), 0);
  EXPECT_EQ(status, SF::statusUnderflow);
}

TEST_F(GammaTest, SuccessNeverClearsAnEarlierFailureButALaterFailureReplacesIt) {
  functions.Gamma(status, 2.5);
  EXPECT_EQ(status, SF::statusSuccess);
  functions.Gamma(status, 0.0);
  EXPECT_EQ(status, SF::statusRangeError);
  functions.Gamma(status, 3.5);
  functions.Gamma(status, -12.5);
  EXPECT_EQ(status, SF::statusRangeError);
  functions.Gamma(status, -171.0);
  EXPECT_EQ(status, SF::statusUnderflow);
}

TEST(SpecialFunctionsConstantsTest, InvalidValueHasItsDistinctBitPattern) {
  // Nine steps inside the most negative double, so it differs from negativeOverflowValue.
  constexpr uint64_t kInvalidValueBits = 0xFFEFFFFFFFFFFFF6;
  uint64_t bits = 0;
  std::memcpy(&bits, &SF::invalidValue, sizeof bits);
  EXPECT_EQ(bits, kInvalidValueBits);
}

TEST(ChebyshevSeriesTest, SumsHalfTheFirstCoefficientPlusChebyshevPolynomials) {
  // Small integer coefficients at dyadic arguments keep every step exact, so the results are
  // exact: at x, T1..T4 are x, 2x^2 - 1, 4x^3 - 3x, 8x^4 - 8x^2 + 1. The coefficients are not
  // symmetric, so summing them in the wrong order changes the result.
  const std::vector<double> kPrimes = {2.0, 3.0, 5.0, 7.0, 11.0};
  std::vector<double> longSeries(1000, 0.0);
  longSeries.front() = 2.0;
  longSeries.back() = 1.0;

  struct TestCase {
    double x;                           // series argument
    const std::vector<double>* series;  // coefficients
    int32_t n;                          // terms summed
    double expected;                    // a0/2 + sum a_k T_k(x), worked by hand
  };
  const TestCase kCases[] = {
      // A single term is half the first coefficient.
      {0.5, &kPrimes, 1, 1.0},
      // Five terms at the ends, the middle and inside [-1, 1]: T_k(1) = 1, T_k(-1) = (-1)^k,
      // T_k(0) = 0, -1, 0, 1; at 0.5: 0.5, -0.5, -1, -0.5; at -0.75: -0.75, 0.125, 0.5625,
      // -0.96875.
      {1.0, &kPrimes, 5, 27.0},
      {-1.0, &kPrimes, 5, 7.0},
      {0.0, &kPrimes, 5, 7.0},
      {0.5, &kPrimes, 5, -12.5},
      {-0.75, &kPrimes, 5, -7.34375},
      // Only the first n coefficients count.
      {0.5, &kPrimes, 3, 0.0},
      // The longest series accepted: a0/2 + T999(1).
      {1.0, &longSeries, 1000, 2.0},
  };
  const SF functions;
  for (const TestCase& c : kCases) {
    int32_t status = SF::statusSuccess;
    EXPECT_EQ(functions.ChebyshevSeries(status, c.x, c.series->data(), c.n), c.expected)
        << "x = " << c.x << ", n = " << c.n;
    EXPECT_EQ(status, SF::statusSuccess) << "x = " << c.x << ", n = " << c.n;
  }
}

TEST(ChebyshevSeriesTest, AcceptsArgumentsUpToOnePointOneInMagnitude) {
  // T3(1.1) = 4 * 1.1^3 - 3 * 1.1 at the double 1.1, from mpmath; the recurrence grows outside
  // [-1, 1] but stays within a few roundings there.
  constexpr double kT3At1Point1 = 2.024000000000001;
  constexpr double kEdgeUlps = 4.0;
  const double kT3[] = {0.0, 0.0, 0.0, 1.0};
  const SF functions;
  int32_t status = SF::statusSuccess;
  EXPECT_LE(UlpsFrom(functions.ChebyshevSeries(status, 1.1, kT3, 4), kT3At1Point1), kEdgeUlps);
  EXPECT_LE(UlpsFrom(functions.ChebyshevSeries(status, -1.1, kT3, 4), -kT3At1Point1), kEdgeUlps);
  EXPECT_EQ(status, SF::statusSuccess);
}

TEST(ChebyshevSeriesTest, RejectsTermCountsAndArgumentsOutsideItsDomain) {
  const std::vector<double> coefficients(1001, 1.0);
  struct TestCase {
    double x;                    // series argument
    const double* coefficients;  // coefficient array
    int32_t n;                   // terms requested
  };
  const TestCase kCases[] = {
      // Term counts outside 1..1000.
      {0.5, coefficients.data(), 0},
      {0.5, coefficients.data(), -1},
      {0.5, coefficients.data(), 1001},
      {0.5, coefficients.data(), std::numeric_limits<int32_t>::min()},
      // Arguments outside [-1.1, 1.1] and NaN.
      {1.2, coefficients.data(), 5},
      {-1.2, coefficients.data(), 5},
      {std::nextafter(1.1, 2.0), coefficients.data(), 5},
      {kNaN, coefficients.data(), 5},
      {kInfinity, coefficients.data(), 5},
      // No coefficients at all.
      {0.5, nullptr, 5},
  };
  const SF functions;
  for (const TestCase& c : kCases) {
    int32_t status = SF::statusSuccess;
    EXPECT_EQ(functions.ChebyshevSeries(status, c.x, c.coefficients, c.n), SF::invalidValue)
        << "x = " << c.x << ", n = " << c.n;
    EXPECT_EQ(status, SF::statusDomainError) << "x = " << c.x << ", n = " << c.n;
  }
}

TEST(LogGammaCorrectionTest, MatchesHighPrecisionReferences) {
  // The 5-term series is truncated: the terms left out are a relative ~5e-15 of the result, and
  // the worst error measured over 500 random points of [10, 9.49e7) is 37.5 ulps. That is far
  // below what Gamma can see: the term is added to ln Gamma(x) >= 12.8, whose ulp is 1.8e-15.
  constexpr double kSeriesCorrectionUlps = 40.0;
  // From 2^26.5 on the correction is 1/(12x), two roundings, and the next term of the Stirling
  // series, -1/(360x^3), is below half an ulp of it.
  constexpr double kAsymptoticUlps = 1.0;

  struct TestCase {
    double x;              // argument, >= 10
    double expected;       // ln Gamma(x) - ((x - 0.5) ln x - x + ln sqrt(2 pi)), mpmath reference
    double toleranceUlps;  // by the formula used at x
  };
  const TestCase kCases[] = {
      // Series range, from its lower end to just below 2^26.5.
      {10.0, 0.00833056343336287, kSeriesCorrectionUlps},
      {12.5, 0.006665247032707682, kSeriesCorrectionUlps},
      {50.0, 0.0016666444469833656, kSeriesCorrectionUlps},
      {1000.0, 8.333333055555635e-05, kSeriesCorrectionUlps},
      {1e6, 8.333333333333056e-08, kSeriesCorrectionUlps},
      {94906265.0, 8.780593497524461e-10, kSeriesCorrectionUlps},
      // 1/(12x) range, up to the last argument before the underflow limit; at 1e8 the reference
      // is the double nearest 1/(12 * 10^8).
      {1e8, 8.333333333333334e-10, kAsymptoticUlps},
      {1e300, 8.333333333333333e-302, kAsymptoticUlps},
      {3.745194030963157e306, 2.225073858507202e-308, kAsymptoticUlps},
  };
  const SF functions;
  for (const TestCase& c : kCases) {
    int32_t status = SF::statusSuccess;
    const double actual = functions.LogGammaCorrection(status, c.x);
    EXPECT_LE(UlpsFrom(actual, c.expected), c.toleranceUlps)
        << "x = " << c.x << ", correction = " << actual << ", expected " << c.expected;
    EXPECT_EQ(status, SF::statusSuccess) << "x = " << c.x;
  }
}

TEST(LogGammaCorrectionTest, RejectsArgumentsBelowTenAndUnderflowsFromItsLimitOn) {
  struct TestCase {
    double x;                // argument
    int32_t expectedStatus;  // status written
    double expectedResult;   // sentinel returned
  };
  const TestCase kCases[] = {
      // Outside the domain x >= 10, NaN included.
      {9.5, SF::statusDomainError, SF::invalidValue},
      {std::nextafter(10.0, 0.0), SF::statusDomainError, SF::invalidValue},
      {-20.0, SF::statusDomainError, SF::invalidValue},
      {-kInfinity, SF::statusDomainError, SF::invalidValue},
      {kNaN, SF::statusDomainError, SF::invalidValue},
      // 1/(12x) is below the normal range from the limit on.
      {SF::correctionUnderflowLimit, SF::statusUnderflow, SF::underflowValue},
      {std::numeric_limits<double>::max(), SF::statusUnderflow, SF::underflowValue},
      {kInfinity, SF::statusUnderflow, SF::underflowValue},
  };
  const SF functions;
  for (const TestCase& c : kCases) {
    int32_t status = SF::statusSuccess;
    EXPECT_EQ(functions.LogGammaCorrection(status, c.x), c.expectedResult) << "x = " << c.x;
    EXPECT_EQ(status, c.expectedStatus) << "x = " << c.x;
  }
}

}  // namespace
}  // namespace TAVIX::NTB
