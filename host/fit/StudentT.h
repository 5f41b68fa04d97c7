// Quantiles of Student's t distribution, for thresholds that allow for few degrees of freedom.
//
//   double t = StudentTQuantile(1e-3, 4);  // 8.61: |T| > t with chance 1e-3 at 4 degrees of
//   freedom
#pragma once

namespace Tavix::Host {

/// The t with P(|T| > t) = twoSidedTail for T Student-distributed with `degreesOfFreedom`
/// (> 0, may be fractional); twoSidedTail in (0, 1). Accurate to about 1e-9 relative.
double StudentTQuantile(double twoSidedTail, double degreesOfFreedom);

/// P(|T| > t), the two-sided tail of Student's t with `degreesOfFreedom`.
double StudentTTail(double t, double degreesOfFreedom);

/// P(F > f) for F Fisher-distributed with d1 and d2 degrees of freedom (both > 0), f ≥ 0: the
/// chance that d1 extra constants lower a least-squares sum this much by fitting noise alone.
double FisherTail(double f, double d1, double d2);

/// The standard normal quantile Φ⁻¹(p), p in (0, 1).
double NormalQuantile(double p);

}  // namespace Tavix::Host
