// Defines CSpecialFunctions, the numerical toolbox's gamma function with its Chebyshev-series and
// log-gamma correction helpers, which report failure through a status code instead of throwing.
//
// Usage:
//   TAVIX::NTB::CSpecialFunctions functions;
//   int32_t status = TAVIX::NTB::CSpecialFunctions::statusSuccess;
//   const double a = functions.Gamma(status, 2.5);
//   const double b = functions.Gamma(status, 3.5);
//   if (status != TAVIX::NTB::CSpecialFunctions::statusSuccess) { /* a or b is a sentinel */ }
#pragma once

#include <cstdint>
#include <limits>

namespace TAVIX::NTB {

/// Gamma function and its helpers on IEEE 754 doubles.
///
/// Status protocol: the caller sets the status to statusSuccess before a call or a sequence of
/// calls. A routine writes the status only when something goes wrong, so a later failure
/// overwrites an earlier code and a success never clears one. The failure codes and the results
/// that come with them:
///   statusDomainError       argument outside the routine's domain; result invalidValue
///   statusRangeError        pole or overflow; result invalidValue, overflowValue or
///                           negativeOverflowValue (see Gamma)
///   statusPrecisionWarning  fewer than half the digits are correct; the computed value
///   statusUnderflow         result too small to represent; result underflowValue
///
/// The routines are noexcept, never abort, and touch nothing but the status; the object holds
/// only constants, so separate objects (or one object) may be used on several threads at once.
class CSpecialFunctions {
 public:
  /// Status a caller sets before calling; the routines never write it.
  static constexpr int32_t statusSuccess = 1;
  static constexpr int32_t statusDomainError = 4101;
  static constexpr int32_t statusRangeError = 4102;
  static constexpr int32_t statusPrecisionWarning = 4104;
  static constexpr int32_t statusUnderflow = 4105;

  /// π rounded to double; used by the reflection formula of Gamma.
  static constexpr double pi = 3.141592653589793;
  /// ln √(2π) rounded to double; the constant term of Stirling's formula.
  static constexpr double lnSqrt2Pi = 0.9189385332046728;
  /// Result of a domain error: bit pattern 0xFFEFFFFFFFFFFFF6, nine representable steps closer to
  /// zero than the most negative finite double, so that it is told apart from a true overflow.
  static constexpr double invalidValue = -0x1.ffffffffffff6p+1023;
  /// Result of an underflow.
  static constexpr double underflowValue = 0.0;
  /// Result of an overflow: the largest finite double.
  static constexpr double overflowValue = std::numeric_limits<double>::max();
  /// Result of an overflow towards minus infinity: the most negative finite double.
  static constexpr double negativeOverflowValue = std::numeric_limits<double>::lowest();
  /// Number of terms of the correction series summed by LogGammaCorrection: enough for a relative
  /// 5e-15, well below the rounding of the ln Gamma(x) to which Gamma adds the correction.
  static constexpr int32_t correctionTermCount = 5;
  /// 2^26.5 = 1/sqrt(2^-53) rounded to double: from here on the correction term is 1/(12x) to
  /// double precision, its next term -1/(360x^3) being below half an ulp of it.
  static constexpr double correctionSeriesLimit = 94906265.62425156;
  /// 1/(12 * 2^-1022) rounded to double: from here on 1/(12x) is below the smallest normal double.
  static constexpr double correctionUnderflowLimit = 3.745194030963158e306;
  /// 2^-26, about half of double precision's 53 bits: Gamma warns for an argument relatively closer
  /// than this to a negative integer. Below -10 such an argument loses more than half its digits in
  /// sin(pi x); between -10 and 0 the recurrence keeps them, but the warning is given alike.
  static constexpr double relativePrecision = 0x1p-26;

  /// Sums the Chebyshev series coefficients[0]/2 + sum_{k=1}^{n-1} coefficients[k]·T_k(x) by
  /// Clenshaw's recurrence. coefficients must hold at least n entries.
  /// Domain error if n is outside 1..1000, x is outside -1.1..1.1 or NaN, or coefficients is null.
  double ChebyshevSeries(int32_t& status, double x, const double* coefficients,
                         int32_t n) const noexcept;

  /// ln Γ(x) minus Stirling's approximation (x - 0.5)·ln x - x + ln √(2π), for x >= 10.
  /// Domain error below 10 or for NaN; underflow from correctionUnderflowLimit on.
  double LogGammaCorrection(int32_t& status, double x) const noexcept;

  /// Γ(x). NaN and invalidValue are returned unchanged with the status untouched.
  ///   zero, a negative integer                    statusRangeError, invalidValue
  ///                                               (overflowValue below -10)
  ///   x > 171.61447887182297, +infinity           statusRangeError, overflowValue
  ///   0 < |x| < 2.2474362225598545e-308           statusRangeError, overflowValue for x > 0,
  ///                                               negativeOverflowValue for x < 0
  ///   x < -170.5674972726612, -infinity           statusUnderflow, underflowValue
  ///   x < -0.5 relatively within relativePrecision
  ///   of a negative integer (not on it)           statusPrecisionWarning, computed value
  double Gamma(int32_t& status, double x) const noexcept;
};

}  // namespace TAVIX::NTB
