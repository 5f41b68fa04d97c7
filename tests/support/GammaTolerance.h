// The accuracy of CSpecialFunctions::Gamma as tolerances in ulps, shared by the numerics
// tests and the Gamma fuzz target.
//
//   EXPECT_LE(UlpsFrom(actual, expected), GammaToleranceUlps(x));
#pragma once

#include <cmath>
#include <limits>

#include "numerics/CSpecialFunctions.h"

namespace TAVIX::NTB::testsupport {

// Below |x| = 10 the tolerances are set just above the worst error measured (20000 random doubles
// per range against mpmath references at 50 digits, each rounded once to the nearest double).
// Above it they bound the roundings of the method itself: random points miss its worst cases,
// which lie where the roundings of a large exponent, or of a sine near a pole, add up.
//
// (0, 1] and (1, 2): the Chebyshev series for Gamma(1 + y), at most one division. Worst 1.3 ulps.
inline constexpr double kSeriesUlps = 2.0;
// [2, 10] and (-10, 0): the series times or divided by up to 11 recurrence factors, each adding up
// to two roundings. Worst 4.2 ulps.
inline constexpr double kRecurrenceUlps = 5.0;
// |x| > 10: Gamma computes exp(c + ((y - 0.5) * ln y - y) + ln sqrt(2 pi)) with y = |x|. Every
// rounding inside the sum is an absolute error of exp's argument and so a relative error of the
// result: ln y (within 0.52 ulp, glibc) and the product round relative to (y - 0.5) * ln y, the
// three additions relative to about ln Gamma(y). In units of 2^-53, the relative error is at most
// kProductRoundings * (y - 0.5) * ln y + kSumRoundings * ln Gamma(y), plus exp's own half ulp;
// a relative error of 2^-53 is at most one ulp. Over (10, 171.6] that is 5.5 to 6.4 ulps per unit
// of ln Gamma(y). Seen: 3.37 per unit on 20000 random points of (10, 171.6]; 4.1 per unit at
// x = 137.05003051757814, found by the Gamma fuzz target.
inline constexpr double kProductRoundings = 2.04;
inline constexpr double kSumRoundings = 3.0;
inline constexpr double kExpUlps = 0.51;
// Below -10 the reflection -pi / (y * sin(pi * y) * Gamma(y)) adds the error of sin(pi * y),
// whose argument pi * y is off from the exact product by up to its own rounding (2^-53 * pi * y)
// plus y * |pi - the double pi| (1.2246e-16 * y = 1.103 * 2^-53 * y). Divided by |sin(pi * y)|
// that is at most 4.245 * y / |sin(pi * y)| ulps. Seen: 3.23 per unit on 20000 random points of
// [-170.57, -10); 4.05 at x = -168.00008392334709, a few 1e-5 from a pole, found by the Gamma
// fuzz target.
inline constexpr double kReflectionUlpsPerUnit = 4.25;
// The reflection's own roundings: the sine (half an ulp), three products and a quotient, and the
// double pi in the numerator (0.35 * 2^-53), rounded up.
inline constexpr double kReflectionRoundingUlps = 6.0;
// Where the recurrence range ends and Stirling's formula (with reflection below zero) begins.
inline constexpr double kStirlingRangeStart = 10.0;
// Where the Chebyshev series range (0, 2) ends and the upward recurrence begins.
inline constexpr double kSeriesRangeEnd = 2.0;

/// The tolerance of Gamma(x) for |x| > 10: Stirling's formula, with the reflection below -10.
inline double StirlingToleranceUlps(double x) {
  const double y = std::fabs(x);
  const double stirling =
      kProductRoundings * (y - 0.5) * std::log(y) + kSumRoundings * std::lgamma(y) + kExpUlps;
  if (x > 0.0) return stirling;
  return stirling + kReflectionRoundingUlps +
         kReflectionUlpsPerUnit * y / std::fabs(std::sin(CSpecialFunctions::pi * y));
}

/// The tolerance of Gamma(x) for any x that Gamma evaluates successfully.
inline double GammaToleranceUlps(double x) {
  if (x > 0.0 && x < kSeriesRangeEnd) return kSeriesUlps;
  if (std::fabs(x) <= kStirlingRangeStart) return kRecurrenceUlps;
  return StirlingToleranceUlps(x);
}

/// Distance of actual from expected in units of the last place of expected (a normal double).
inline double UlpsFrom(double actual, double expected) {
  const double ulp =
      std::ldexp(1.0, std::ilogb(expected) - std::numeric_limits<double>::digits + 1);
  return std::fabs(actual - expected) / ulp;
}

}  // namespace TAVIX::NTB::testsupport
