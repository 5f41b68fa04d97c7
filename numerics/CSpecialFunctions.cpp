// Implements CSpecialFunctions: Clenshaw summation of Chebyshev series, the log-gamma correction
// term of Stirling's formula, and the gamma function built on both.
#include "numerics/CSpecialFunctions.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace TAVIX::NTB {
namespace {

using Self = CSpecialFunctions;

// Coefficients of the published FNLIB Chebyshev series. Each entry is the shortest decimal form
// of the double nearest to the published 31-digit value, so it reads back as exactly that double.
// Only the leading terms of each series are kept.

// GAMCS, first 22 terms: Chebyshev expansion in 2y - 1 of Gamma(1 + y) - 0.9375, 0 <= y <= 1.
// The coefficients fall by a factor of about six per term; those dropped sum to less than half an
// ulp of Gamma(1 + y).
constexpr int32_t kGammaSeriesTermCount = 22;
constexpr double kGammaSeries[kGammaSeriesTermCount] = {
    0.00857119559098933,    0.004415381324841007,    0.05685043681599363,    -0.00421983539641856,
    0.0013268081812124603,  -0.00018930245297988805, 3.606925327441245e-05,  -6.056761904460864e-06,
    1.0558295463022833e-06, -1.811967365542384e-07,  3.117724964715322e-08,  -5.354219639019687e-09,
    9.193275519859589e-10,  -1.5779412802883398e-10, 2.7079806229349544e-11, -4.64681865382573e-12,
    7.97335019200742e-13,   -1.368078209830916e-13,  2.3473194865638007e-14, -4.027432614949067e-15,
    6.910051747372101e-16,  -1.185584500221993e-16,
};

// The GAMCS series is fitted to Gamma(1 + y) less this offset, which keeps its coefficients small.
constexpr double kGammaSeriesOffset = 0.9375;

// ALGMCS, first 5 terms: series of the log-gamma correction term in 2(10/x)^2 - 1 for x >= 10.
// The terms dropped change the correction by a relative 5e-15 (measured: at most 37.5 ulps), far
// below the rounding of the logarithm of Gamma, at least 12.8, to which Gamma adds it.
constexpr double kCorrectionSeries[Self::correctionTermCount] = {
    0.16663894804518634,    -1.384948176067564e-05, 9.81082564692473e-09,
    -1.809129475572494e-11, 6.221098041892606e-14,
};

// The correction series is fitted on x >= 10 in the variable t = 10/x, which maps that range onto
// (0, 1]; 2t^2 - 1 then lies in (-1, 1].
constexpr double kCorrectionLowerLimit = 10.0;
constexpr double kCorrectionSeriesScale = 10.0;

// First term of the Stirling series of the correction, 1/(12x).
constexpr double kStirlingFirstTermDenominator = 12.0;

// Accepted term counts and arguments of ChebyshevSeries. The argument range reaches a little past
// [-1, 1] so that arguments rounded just beyond its ends are still summed.
constexpr int32_t kMinSeriesTerms = 1;
constexpr int32_t kMaxSeriesTerms = 1000;
constexpr double kSeriesArgumentLimit = 1.1;

// Up to this |x| Gamma uses the series on [1, 2] and at most 10 recurrence factors; beyond it,
// Stirling's formula.
constexpr double kRecurrenceLimit = 10.0;

// Most factors of the upward recurrence: y + 1 ... y + 9 for x up to kRecurrenceLimit.
constexpr int32_t kMaxUpwardFactors = 9;

// Largest argument that Gamma evaluates: Gamma(171.61447887182297) = 1.708e308 is finite, with a
// margin of 0.01 in x to 171.6244, where Gamma reaches the largest double.
constexpr double kGammaOverflowArgument = 171.61447887182297;

// Smallest argument that Gamma evaluates: |Gamma(-170.5674972726612)| = 2.39e-308 is just above the
// smallest normal double (2.23e-308), and |Gamma| only grows from there up to -170 (its minimum
// between -171 and -170 lies beyond, at -170.825); nearer zero |Gamma| is larger still.
constexpr double kGammaUnderflowArgument = -170.5674972726612;

// exp(ln(2^-1022) + 0.01) evaluated in double: for |x| below this, Gamma(x) ~ 1/x is within a
// factor e^0.01 of overflowing (and overflows for |x| below 1/1.797e308 = 5.56e-309).
constexpr double kGammaSmallestArgument = 2.2474362225598545e-308;

// Γ(1 + y) for 0 ≤ y ≤ 1: kGammaSeriesOffset + ChebyshevSeries(status, 2y − 1, kGammaSeries,
// kGammaSeriesTermCount), evaluated here in Gamma's own code, with the same operations in the same
// order and so with the same result. Gamma's y always passes the series' argument checks, which
// are left out, and the recurrence's first step, from b0 = b1 = b2 = 0, gives exactly the last
// coefficient, where the loop starts. 4y − 2 is exactly 2·(2y − 1): both scalings by two are exact
// and the subtraction rounds alike.
double GammaOfOnePlus(double y) {
  const double twox = 4.0 * y - 2.0;
  double b0 = kGammaSeries[kGammaSeriesTermCount - 1];
  double b1 = 0.0;
  double b2 = 0.0;
#pragma GCC unroll kGammaSeriesTermCount
  for (int32_t i = 2; i <= kGammaSeriesTermCount; ++i) {
    b2 = b1;
    b1 = b0;
    b0 = twox * b1 - b2 + kGammaSeries[kGammaSeriesTermCount - i];
  }
  return kGammaSeriesOffset + (b0 - b2) * 0.5;
}

// Truncation toward zero to a 32-bit integer; only defined for arguments inside its range, which
// every caller guarantees by its own range checks.
int32_t TruncateToInt32(double x) {
  assert(std::fabs(x) < static_cast<double>(std::numeric_limits<int32_t>::max()) &&
         "argument outside the range of int32_t");
  return static_cast<int32_t>(x);
}

// The integer nearest to a negative x (halves rounded away from zero). x must lie in
// [kGammaUnderflowArgument, -0.5), where x - 0.5 fits an int32_t.
double NearestNegativeInteger(double x) { return static_cast<double>(TruncateToInt32(x - 0.5)); }

// Warns when x lies so close to a negative integer that the value will have fewer than half its
// digits correct; the computation goes on.
void WarnIfNearNegativeInteger(int32_t& status, double x, double nearestInteger) {
  if (std::fabs((x - nearestInteger) / x) < Self::relativePrecision) {
    status = Self::statusPrecisionWarning;
  }
}

}  // namespace

double CSpecialFunctions::ChebyshevSeries(int32_t& status, double x, const double* coefficients,
                                          int32_t n) const noexcept {
  if (coefficients == nullptr || n < kMinSeriesTerms || n > kMaxSeriesTerms || std::isnan(x) ||
      x < -kSeriesArgumentLimit || x > kSeriesArgumentLimit) {
    status = statusDomainError;
    return invalidValue;
  }
  // Clenshaw's recurrence, from the last coefficient to the first. Its steps depend on each
  // other, so a call takes as long as the chain of its multiplications and additions; unrolled
  // (fully, where a caller's constant n is inlined), the loop has few instructions besides that
  // chain, and the processor runs the work around it, and the next call, alongside.
  const double twox = 2.0 * x;
  double b0 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;
#pragma GCC unroll kGammaSeriesTermCount
  for (int32_t i = 1; i <= n; ++i) {
    b2 = b1;
    b1 = b0;
    b0 = twox * b1 - b2 + coefficients[n - i];
  }
  return (b0 - b2) * 0.5;
}

double CSpecialFunctions::LogGammaCorrection(int32_t& status, double x) const noexcept {
  if (std::isnan(x) || x < kCorrectionLowerLimit) {
    status = statusDomainError;
    return invalidValue;
  }
  if (x >= correctionUnderflowLimit) {
    status = statusUnderflow;
    return underflowValue;
  }
  if (x >= correctionSeriesLimit) {
    return 1.0 / (x * kStirlingFirstTermDenominator);
  }
  const double r = 1.0 / x;
  const double t = r * kCorrectionSeriesScale;
  return ChebyshevSeries(status, t * t * 2.0 - 1.0, kCorrectionSeries, correctionTermCount) * r;
}

// Method, by input range:
//
// NaN, invalidValue: returned unchanged, so that a failure of an earlier step flows through a
//   chain of calls without a second report.
//
// -10 <= x <= 10: write x = k + y with k = floor(x) and 0 <= y < 1, except at a negative integer,
//   where k = x - 1 and y = 1. Gamma(1 + y) comes from the 22-term GAMCS Chebyshev series, which is
//   accurate to about one ulp on that interval and exact at y = 0, so Gamma(1) = Gamma(2) = 1
//   and Gamma of a small integer is an exact factorial. Then
//   - 1 <= x < 2: Gamma(x) = Gamma(1 + y) directly;
//   - 2 <= x <= 10: the upward recurrence Gamma(x) = (y + 1)(y + 2)...(y + k - 1) Gamma(1 + y), at
//     most 9 factors;
//   - x < 1: the downward recurrence Gamma(x) = Gamma(1 + y) / (x (x + 1) ... (x + m - 1)) with
//     m = 1 - k, at most 11 divisors. A factor x + i near a pole is computed exactly (its operands
//     are within a factor two of each other), so the relative error stays a few ulps even next to a
//     pole. Zero and the negative integers are poles (invalidValue). For 0 < |x| below
//     kGammaSmallestArgument, Gamma(x) ~ 1/x would overflow, so the overflow sentinel of x's sign
//     is returned. Within a relative 2^-26 of a negative integer the precision warning is set.
//   Measured against 50-digit references at 20000 random arguments per range: at most 1.3 ulps
//   for 0 < x < 2 and 4.2 ulps over the rest of [-10, 10].
//
// 10 < |x|: the recurrence would need too many factors, so Stirling's formula
//   ln Gamma(y) = (y - 0.5) ln y - y + ln sqrt(2 pi) + LogGammaCorrection(y),  y = |x|,
//   is exponentiated. Its accuracy is limited by exp(): the rounding of an argument of size up to
//   709 (ulp 1.1e-13) becomes a relative error of the result, so the error grows with ln Gamma(x):
//   measured (as above) at most 3.4 ulps per unit of ln Gamma(x), 73 ulps up to x = 20 and 1848
//   ulps in all.
//   - x > 171.61447887182297: Gamma overflows (overflowValue);
//   - x > 10: Gamma(x) is the exponential itself;
//   - x < -170.5674972726612: |Gamma(x)| falls below the normal range (underflowValue);
//   - -170.57 <= x < -10: the reflection formula Gamma(x) = -pi / (y sin(pi y) Gamma(y)). sin(pi y)
//     is evaluated on the rounded product pi*y, whose absolute error (below 8e-14) is relative to
//     sin(pi y), so accuracy falls further as x nears a pole: measured at most 2234 ulps at least
//     0.25 from a pole, 9794 ulps at least 0.01 from one. A negative integer is a pole; the
//     computed sin(pi y) is then a rounding residue, not zero, so the pole is detected from x
//     itself and reported as an overflow (overflowValue). Within a relative 2^-26 of a negative
//     integer the precision warning is set.
double CSpecialFunctions::Gamma(int32_t& status, double x) const noexcept {
  if (std::isnan(x) || x == invalidValue) {
    return x;
  }

  if (std::fabs(x) <= kRecurrenceLimit) {
    int32_t n = TruncateToInt32(x);
    if (x < 0.0) {
      n = n - 1;
    }
    const double y = x - n;
    double value = GammaOfOnePlus(y);
    n = n - 1;
    if (n >= 0) {
      // A fixed number of factors, those past n being 1.0 (an exact product): unrolled, it is a
      // straight run of multiplications, cheaper than a loop counted to n, and its value is
      // that of the n factors, in order.
#pragma GCC unroll kMaxUpwardFactors
      for (int32_t i = 1; i <= kMaxUpwardFactors; ++i) {
        value = (i <= n ? y + i : 1.0) * value;
      }
      return value;
    }

    // x < 1: recur downwards.
    if (x == 0.0) {
      status = statusRangeError;
      return invalidValue;
    }
    if (x < 0.0 && x == n + 2) {
      status = statusRangeError;
      return invalidValue;
    }
    if (x < -0.5) {
      WarnIfNearNegativeInteger(status, x, NearestNegativeInteger(x));
    }
    if (std::fabs(x) < kGammaSmallestArgument) {
      status = statusRangeError;
      return x > 0.0 ? overflowValue : negativeOverflowValue;
    }
    const int32_t m = -n;
    for (int32_t i = 0; i < m; ++i) {
      value = value / (x + i);
    }
    return value;
  }

  if (x > kGammaOverflowArgument) {
    status = statusRangeError;
    return overflowValue;
  }
  if (x < kGammaUnderflowArgument) {
    status = statusUnderflow;
    return underflowValue;
  }
  const double y = std::fabs(x);
  const double value =
      std::exp(LogGammaCorrection(status, y) + ((y - 0.5) * std::log(y) - y) + lnSqrt2Pi);
  if (x > 0.0) {
    return value;
  }

  const double nearestInteger = NearestNegativeInteger(x);
  WarnIfNearNegativeInteger(status, x, nearestInteger);
  const double s = std::sin(pi * y);
  if (s == 0.0 || x == nearestInteger) {
    status = statusRangeError;
    return overflowValue;
  }
  return (-1.0 / (s * value * y)) * pi;
}

}  // namespace TAVIX::NTB
