// The deviation figures of the mass-error statistics, formed from a sum of squared errors and a
// pair count; internal to the module (the tests reach them to check counts beyond 2^32).
//
//   const double ppm = detail::DeviationAboutZero(sumOfSquaredErrorsPpm, pairCount);
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tavix::CCO::Utilities::detail {

/// √(sumOfSquares / (pairCount − 1)), the spread of the errors around zero (the mean error is
/// not subtracted); 0.0 for fewer than two pairs. The count is kept in 64 bits throughout.
double DeviationAboutZero(double sumOfSquares, std::size_t pairCount);

/// √(sumOfSquares / (pairCount − degreesOfFreedomUsed)) multiplied by the reciprocal of the
/// bias factor c4(n), √((n − 1)/2)·Γ((n − 1)/2)/Γ(n/2). −1.0 when pairCount ≤
/// degreesOfFreedomUsed, when either gamma value reports a failure status (n = 1 is the pole of
/// Γ(0), n ≥ 344 overflows Γ(n/2)) or when Γ(n/2) is zero.
double BiasCorrectedDeviation(double sumOfSquares, std::size_t pairCount,
                              std::uint32_t degreesOfFreedomUsed);

}  // namespace Tavix::CCO::Utilities::detail
