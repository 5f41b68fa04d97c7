// The floors of the mass-error benchmarks: the same conversions and arithmetic as the module's
// operations, written inline (the TOF1 inverse of TofData.h) or, for the contract floor, as the
// hand loop of interface calls that the operation's contract asks for.
//
//   const double floorPpm = InlineStdDevPpm(kBenchTof1, points.raw, points.referenceMasses);
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "bench/TofData.h"

namespace Tavix::Bench {

/// A ppm error is the relative error times one million.
inline constexpr double kPartsPerMillion = 1.0e6;

/// The TOF1 mass of `t`, refusing what the reference function refuses.
inline double CheckedTof1Mass(const Tof1Constants& c, double t) {
  if (!Tof1Maps(c, t)) throw std::domain_error("flight time below the TOF1 offset");
  return Tof1Mass(c, t);
}

/// Relative error of `mass` against `reference` in ppm; 0 for a reference that is not positive.
inline double PpmError(double mass, double reference) {
  return reference > 0.0 ? ((mass - reference) / reference) * kPartsPerMillion : 0.0;
}

/// √(Σ e² / (n − 1)) with e the ppm error of each pair (0 for fewer than two pairs), converting
/// and summing in one pass.
inline double InlineStdDevPpm(const Tof1Constants& c, const std::vector<double>& raw,
                              const std::vector<double>& reference) {
  const std::size_t n = std::min(raw.size(), reference.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double error = PpmError(CheckedTof1Mass(c, raw[i]), reference[i]);
    sum += error * error;
  }
  return n > 1 ? std::sqrt(sum / static_cast<double>(n - 1)) : 0.0;
}

/// The same in mass units: e = reference − mass.
inline double InlineStdDev(const Tof1Constants& c, const std::vector<double>& raw,
                           const std::vector<double>& reference) {
  const std::size_t n = std::min(raw.size(), reference.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double error = reference[i] - CheckedTof1Mass(c, raw[i]);
    sum += error * error;
  }
  return n > 1 ? std::sqrt(sum / static_cast<double>(n - 1)) : 0.0;
}

/// The ppm error of every pair into `errors` (emptied first, room reserved once).
inline void InlineErrorsPpm(const Tof1Constants& c, const std::vector<double>& raw,
                            const std::vector<double>& reference, std::vector<double>& errors) {
  const std::size_t n = std::min(raw.size(), reference.size());
  errors.clear();
  errors.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    errors.push_back(PpmError(CheckedTof1Mass(c, raw[i]), reference[i]));
  }
}

/// What the contract of a deviation operation costs at least: one counted copy of the
/// transformator pointer, one RawToMassVector call through the transformator interface into a
/// new vector, then one pass over the pairs (ppm errors when `ppm`, else mass differences).
inline double ContractFloorStdDev(const TransformatorPtr& transformator,
                                  const std::vector<double>& raw,
                                  const std::vector<double>& reference, bool ppm) {
  const TransformatorPtr copy(transformator);
  std::vector<double> masses;
  copy->RawToMassVector(raw, masses);
  const std::size_t n = std::min({raw.size(), reference.size(), masses.size()});
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double error = ppm ? PpmError(masses[i], reference[i]) : reference[i] - masses[i];
    sum += error * error;
  }
  return n > 1 ? std::sqrt(sum / static_cast<double>(n - 1)) : 0.0;
}

/// What the contract of GetMassErrorsPpm costs at least: `errors` emptied and reserved once,
/// then per pair one counted copy of the transformator pointer and one RawToMass call through
/// the transformator interface.
inline void ContractFloorErrorsPpm(const TransformatorPtr& transformator,
                                   const std::vector<double>& raw,
                                   const std::vector<double>& reference,
                                   std::vector<double>& errors) {
  const std::size_t n = std::min(raw.size(), reference.size());
  errors.clear();
  errors.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TransformatorPtr copy(transformator);
    errors.push_back(PpmError(copy->RawToMass(raw[i]), reference[i]));
  }
}

}  // namespace Tavix::Bench
