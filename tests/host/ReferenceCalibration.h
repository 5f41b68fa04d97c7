// Independent reference computations for the host tests: a least-squares fit by normal equations
// in long double, the inverse of the time laws by bisection, and the deviation figures by their
// formulas. None of it shares code with the host or the module.
#pragma once

#include <cstddef>
#include <vector>

namespace Tavix::Host::Testing {

/// The ESI tuning-mix calibrant m/z values (Da), as the project's calibrant table gives them.
extern const std::vector<double> kTuningMixMasses;

/// The TOF2 constants the bundled sample was made with (examples/README.md): ns, ns/Da^0.5, ...
extern const std::vector<double> kSampleConstants;

/// t = sum_j c_j m^(j/2), in long double.
long double ReferenceTime(const std::vector<double>& constants, long double mass);

/// The least-squares constants of t = sum_j c_j m^(j/2) with constants.size() = `count` terms:
/// normal equations of the unit-norm scaled columns, solved by Gaussian elimination with partial
/// pivoting, all in long double.
std::vector<double> ReferenceFit(const std::vector<double>& times,
                                 const std::vector<double>& masses, std::size_t count);

/// The mass whose time is `time` under the law, found by bisection in long double between
/// 1e-6 Da and 1e6 Da (the law must be increasing there).
long double ReferenceMass(const std::vector<double>& constants, long double time);

/// The figures of a set of ppm errors and mass errors, by their formulas.
struct ReferenceFigures {
  double stdDev;             // sqrt(sum (m - ref)^2 / (n - 1)), Da
  double stdDevPpm;          // sqrt(sum e^2 / (n - 1)), ppm
  double stdDevPpmUnbiased;  // sqrt(sum e^2 / (n - k)) * sqrt((n-1)/2) Γ((n-1)/2) / Γ(n/2)
};
ReferenceFigures ComputeReferenceFigures(const std::vector<long double>& masses,
                                         const std::vector<double>& references,
                                         std::size_t degreesOfFreedomUsed);

}  // namespace Tavix::Host::Testing
