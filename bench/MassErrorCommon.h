// What the mass-error and vector-conversion families share: their goals, their point counts and
// the check that a module and its floor compute the same figures before either is timed.
//
//   BENCHMARK(BM_RawToMassVector_vs_InlineConversion)->Apply(MassErrorPointCounts);
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavix::Bench {

/// Goal of the module's mass-error operations against their floors.
inline constexpr double kMassErrorGoal = 1.10;
/// Goal of a reference function's vector conversion against the same conversion inline.
inline constexpr double kVectorConversionGoal = 0.70;

/// The module and the floor compute the same figure from the same formula; they may differ only
/// by the rounding of differently ordered operations, far below this relative tolerance. Element
/// by element it is also taken as an absolute one, for ppm errors near zero.
inline constexpr double kAgreementTolerance = 1.0e-9;

inline void RequireAgreement(double module, double floor, const char* what) {
  if (!(std::fabs(module - floor) <= kAgreementTolerance * std::fabs(floor))) {
    throw std::runtime_error(std::string(what) + ": module " + std::to_string(module) +
                             " and floor " + std::to_string(floor) + " disagree");
  }
}

inline void RequireAgreement(const std::vector<double>& module, const std::vector<double>& floor,
                             const char* what) {
  if (module.size() != floor.size()) throw std::runtime_error(std::string(what) + ": sizes differ");
  for (std::size_t i = 0; i < module.size(); ++i) {
    if (!(std::fabs(module[i] - floor[i]) <=
          kAgreementTolerance * std::fabs(floor[i]) + kAgreementTolerance)) {
      throw std::runtime_error(std::string(what) + ": element " + std::to_string(i) + " differs");
    }
  }
}

/// The point counts of the mass-error families: a typical calibration size and two large ones.
inline constexpr int64_t kSmallPointCount = 1000;
inline constexpr int64_t kLargePointCount = 100000;
inline constexpr int64_t kHugePointCount = 1000000;

inline void MassErrorPointCounts(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("n")
      ->Arg(kSmallPointCount)
      ->Arg(kLargePointCount)
      ->Arg(kHugePointCount)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace Tavix::Bench
