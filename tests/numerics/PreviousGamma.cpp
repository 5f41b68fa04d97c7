// The earlier Gamma, step for step; only its helpers' names differ from the routine it copies.
#include "PreviousGamma.h"

#include <cmath>

#include "numerics/CSpecialFunctions.h"

namespace TAVIX::NTB::testsupport {
namespace {

using SF = CSpecialFunctions;

constexpr int32_t kGammaSeriesTermCount = 22;
constexpr double kGammaSeries[kGammaSeriesTermCount] = {
    0.00857119559098933,    0.004415381324841007,    0.05685043681599363,    -0.00421983539641856,
    0.0013268081812124603,  -0.00018930245297988805, 3.606925327441245e-05,  -6.056761904460864e-06,
    1.0558295463022833e-06, -1.811967365542384e-07,  3.117724964715322e-08,  -5.354219639019687e-09,
    9.193275519859589e-10,  -1.5779412802883398e-10, 2.7079806229349544e-11, -4.64681865382573e-12,
    7.97335019200742e-13,   -1.368078209830916e-13,  2.3473194865638007e-14, -4.027432614949067e-15,
    6.910051747372101e-16,  -1.185584500221993e-16,
};
constexpr double kGammaSeriesOffset = 0.9375;
constexpr double kRecurrenceLimit = 10.0;
// At x = 10 the recurrence needs the factors 1 to 9, so this count must grow with
// kRecurrenceLimit.
constexpr int32_t kMaxUpwardFactors = 9;
constexpr double kGammaOverflowArgument = 171.61447887182297;
constexpr double kGammaUnderflowArgument = -170.5674972726612;
constexpr double kGammaSmallestArgument = 2.2474362225598545e-308;

// Needs x < 0 and within int32 range: the cast truncates toward zero, so -2.7 becomes -3.2, then
// -3.
double NearestNegativeInteger(double x) {
  return static_cast<double>(static_cast<int32_t>(x - 0.5));
}

void WarnIfNearNegativeInteger(int32_t& status, double x, double nearestInteger) {
  if (std::fabs((x - nearestInteger) / x) < SF::relativePrecision) {
    status = SF::statusPrecisionWarning;
  }
}

}  // namespace

double PreviousGamma(int32_t& status, double x) {
  const SF functions{};
  // Returned with status untouched, and before the integer cast below, which is undefined for NaN.
  if (std::isnan(x) || x == SF::invalidValue) {
    return x;
  }

  if (std::fabs(x) <= kRecurrenceLimit) {
    int32_t n = static_cast<int32_t>(x);
    if (x < 0.0) {
      n = n - 1;
    }
    // y is in [0, 1], so 2y - 1 stays in [-1, 1]; the sum below is Γ(1 + y).
    const double y = x - n;
    double value =
        kGammaSeriesOffset +
        functions.ChebyshevSeries(status, 2.0 * y - 1.0, kGammaSeries, kGammaSeriesTermCount);
    n = n - 1;
    if (n >= 0) {
      for (int32_t i = 1; i <= kMaxUpwardFactors; ++i) {
        // Unused factors are 1.0, which leaves the bits alone. For x = 2.5, y = 0.5 and n = 1,
        // giving 1.5·Γ(1.5).
        value = (i <= n ? y + i : 1.0) * value;
      }
      return value;
    }
    if (x == 0.0) {
      status = SF::statusRangeError;
      return SF::invalidValue;
    }
    // Negative integers are poles: x = -3 gives n = -5 here, and n + 2 = -3.
    if (x < 0.0 && x == n + 2) {
      status = SF::statusRangeError;
      return SF::invalidValue;
    }
    if (x < -0.5) {
      WarnIfNearNegativeInteger(status, x, NearestNegativeInteger(x));
    }
    if (std::fabs(x) < kGammaSmallestArgument) {
      status = SF::statusRangeError;
      return x > 0.0 ? SF::overflowValue : SF::negativeOverflowValue;
    }
    const int32_t m = -n;
    // Steps down by Γ(x) = Γ(x + 1)/x. For x = -2.5, m = 4 and Γ(1.5) is divided by -2.5, -1.5,
    // -0.5 and 0.5.
    for (int32_t i = 0; i < m; ++i) {
      value = value / (x + i);
    }
    return value;
  }

  if (x > kGammaOverflowArgument) {
    status = SF::statusRangeError;
    return SF::overflowValue;
  }
  // Tested before the poles, so -171 reports underflow.
  if (x < kGammaUnderflowArgument) {
    status = SF::statusUnderflow;
    return SF::underflowValue;
  }
  const double y = std::fabs(x);
  // Stirling's formula for ln Γ(y). Regrouping the sum can change the rounding and so the last
  // bits.
  const double value = std::exp(functions.LogGammaCorrection(status, y) +
                                ((y - 0.5) * std::log(y) - y) + SF::lnSqrt2Pi);
  if (x > 0.0) {
    return value;
  }
  const double nearestInteger = NearestNegativeInteger(x);
  WarnIfNearNegativeInteger(status, x, nearestInteger);
  const double s = std::sin(SF::pi * y);
  // The sine of a rounded multiple of π is rarely exactly 0, so the integer comparison is what
  // catches the poles.
  if (s == 0.0 || x == nearestInteger) {
    status = SF::statusRangeError;
    return SF::overflowValue;
  }
  // Reflection: Γ(-y) = -π/(y·sin(πy)·Γ(y)). The underflow limit keeps y·Γ(y) = Γ(y + 1) below
  // overflow.
  return (-1.0 / (s * value * y)) * SF::pi;
}

}  // namespace TAVIX::NTB::testsupport
