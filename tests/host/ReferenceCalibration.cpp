// Independent reference computations for the host tests.
#include "host/ReferenceCalibration.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace Tavix::Host::Testing {

const std::vector<double> kTuningMixMasses = {
    118.08625505,  322.048122758, 622.028960711, 922.009798664, 1221.99063662,
    1521.97147457, 1821.95231252, 2121.93315047, 2421.91398843, 2721.89482638};

const std::vector<double> kSampleConstants = {100.0, 1500.0, 0.02, 1.0e-4, -2.0e-7};

namespace {

/// The bisection's bracket and step count: 200 halvings of 1e6 Da reach far below the
/// resolution of long double.
constexpr long double kLowestMass = 1e-6L;
constexpr long double kHighestMass = 1e6L;
constexpr int kBisectionSteps = 200;
constexpr long double kPpm = 1e6L;

// Column j of the design matrix at one mass: for m = 400 the terms j = 0, 1, 2 are 1, 20 and 400.
long double Term(std::size_t j, long double mass) {
  return std::pow(mass, static_cast<long double>(j) / 2.0L);
}

}  // namespace

long double ReferenceTime(const std::vector<double>& constants, long double mass) {
  long double time = 0.0L;
  for (std::size_t j = 0; j < constants.size(); ++j) time += constants[j] * Term(j, mass);
  return time;
}

std::vector<double> ReferenceFit(const std::vector<double>& times,
                                 const std::vector<double>& masses, std::size_t count) {
  const std::size_t n = times.size();
  // Euclidean length of each column. Dividing by it gives the normal matrix a unit diagonal;
  // unscaled, the powers of m would spread its entries over many orders of magnitude and cost
  // precision in the elimination.
  std::vector<long double> scale(count, 0.0L);
  for (std::size_t j = 0; j < count; ++j) {
    for (std::size_t i = 0; i < n; ++i) scale[j] += Term(j, masses[i]) * Term(j, masses[i]);
    scale[j] = std::sqrt(scale[j]);
  }
  // Augmented normal matrix [A^T A | A^T t] of the scaled columns.
  std::vector<std::vector<long double>> normal(count, std::vector<long double>(count + 1, 0.0L));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t r = 0; r < count; ++r) {
      const long double ar = Term(r, masses[i]) / scale[r];
      for (std::size_t c = 0; c < count; ++c) normal[r][c] += ar * Term(c, masses[i]) / scale[c];
      normal[r][count] += ar * times[i];
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t pivot = k;
    // The largest remaining entry of column k becomes the pivot, which keeps the elimination
    // factors at magnitude 1 or less. Swapping whole rows carries the right-hand side along, as it
    // is stored in column `count`.
    for (std::size_t r = k + 1; r < count; ++r) {
      if (std::fabs(normal[r][k]) > std::fabs(normal[pivot][k])) pivot = r;
    }
    std::swap(normal[k], normal[pivot]);
    // A zero here means every candidate row has a zero in column k, so no swap could help and the
    // division below would fail.
    if (normal[k][k] == 0.0L) throw std::runtime_error("singular normal equations");
    for (std::size_t r = k + 1; r < count; ++r) {
      const long double factor = normal[r][k] / normal[k][k];
      for (std::size_t c = k; c <= count; ++c) normal[r][c] -= factor * normal[k][c];
    }
  }
  std::vector<long double> solution(count, 0.0L);
  // Back substitution from the last row up. The decrement sits in the condition so that the
  // unsigned index visits 0 and then stops.
  for (std::size_t k = count; k-- > 0;) {
    long double sum = normal[k][count];
    for (std::size_t c = k + 1; c < count; ++c) sum -= normal[k][c] * solution[c];
    solution[k] = sum / normal[k][k];
  }
  std::vector<double> constants(count);
  for (std::size_t j = 0; j < count; ++j) {
    // The system was solved for the scaled columns, so each unknown is c_j times its scale;
    // dividing gives c_j itself.
    constants[j] = static_cast<double>(solution[j] / scale[j]);
  }
  return constants;
}

long double ReferenceMass(const std::vector<double>& constants, long double time) {
  long double low = kLowestMass;
  long double high = kHighestMass;
  for (int step = 0; step < kBisectionSteps; ++step) {
    // The half holding the root is kept. With constants {0, 1} and time 20, the first middle near
    // 500000 gives about 707, so `high` drops to it; later steps close in on 400.
    const long double middle = (low + high) / 2.0L;
    (ReferenceTime(constants, middle) < time ? low : high) = middle;
  }
  return (low + high) / 2.0L;
}

ReferenceFigures ComputeReferenceFigures(const std::vector<long double>& masses,
                                         const std::vector<double>& references,
                                         std::size_t degreesOfFreedomUsed) {
  const std::size_t n = references.size();
  long double sumMass = 0.0L;
  long double sumPpm = 0.0L;
  for (std::size_t i = 0; i < n; ++i) {
    const long double error = masses[i] - references[i];
    // A mass of 500.001 against a reference of 500 gives 2 ppm.
    const long double ppm = error / references[i] * kPpm;
    sumMass += error * error;
    sumPpm += ppm * ppm;
  }
  // Converting before subtracting keeps n - k from wrapping around as unsigned. The figures need n
  // of at least 2 and above k.
  const long double nd = static_cast<long double>(n);
  const long double k = static_cast<long double>(degreesOfFreedomUsed);
  // 1 / c4(n) from the log-gamma function of the standard library.
  const long double correction = std::sqrt((nd - 1.0L) / 2.0L) *
                                 std::exp(std::lgamma((nd - 1.0L) / 2.0L) - std::lgamma(nd / 2.0L));
  ReferenceFigures figures{};
  figures.stdDev = static_cast<double>(std::sqrt(sumMass / (nd - 1.0L)));
  figures.stdDevPpm = static_cast<double>(std::sqrt(sumPpm / (nd - 1.0L)));
  // The freedom used enters only the divisor, while the correction depends on n alone: for n = 3
  // it is 1 / Γ(1.5), about 1.128.
  figures.stdDevPpmUnbiased = static_cast<double>(std::sqrt(sumPpm / (nd - k)) * correction);
  return figures;
}

}  // namespace Tavix::Host::Testing
