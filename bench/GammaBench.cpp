// The numerical toolbox's Gamma against the C library's std::tgamma on four argument ranges.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/PairedTiming.h"
#include "numerics/CSpecialFunctions.h"

namespace Tavix::Bench {
namespace {

using TAVIX::NTB::CSpecialFunctions;

/// Goal: Gamma takes at most half the time of glibc's tgamma.
constexpr double kGammaGoal = 0.5;
/// Arguments per array: 32 KiB of doubles, in the first-level cache, and enough distinct values
/// that branch predictors do not learn the sequence.
constexpr std::size_t kArgumentCount = 4096;
/// Any fixed value: it makes the arguments reproducible.
constexpr std::uint64_t kArgumentSeed = 4101;
/// Least distance of a negative argument from the integer poles, so that no argument reaches
/// a pole or the precision-warning band (relative 2^-26) around one.
constexpr double kPoleDistance = 1.0e-3;

/// One argument range: (lower, upper] for the positive ones, (lower, upper) for the negative.
struct GammaRange {
  const char* name;  // benchmark name
  double lower;
  double upper;
};

/// The recurrence range of the method, its Stirling range up to just below the overflow limit
/// 171.61447887182297, and the two negative ranges, the second ending just above the underflow
/// limit −170.5674972726612.
constexpr GammaRange kRanges[] = {
    {"BM_Gamma_vs_tgamma/x:0..10", 0.0, 10.0},
    {"BM_Gamma_vs_tgamma/x:10..171.6", 10.0, 171.6},
    {"BM_Gamma_vs_tgamma/x:-10..0", -10.0, 0.0},
    {"BM_Gamma_vs_tgamma/x:-170.5..-10", -170.5, -10.0},
};

// Uniform arguments in the range; negative ones are moved off the poles by kPoleDistance.
std::vector<double> MakeArguments(const GammaRange& range) {
  std::mt19937_64 generator(kArgumentSeed);
  std::uniform_real_distribution<double> uniform(range.lower, range.upper);
  std::vector<double> arguments;
  arguments.reserve(kArgumentCount);
  while (arguments.size() < kArgumentCount) {
    const double x = uniform(generator);
    if (!(x > range.lower && x <= range.upper)) continue;
    if (x < 0.0 && std::fabs(x - std::round(x)) < kPoleDistance) continue;
    arguments.push_back(x);
  }
  return arguments;
}

void BM_Gamma_vs_tgamma(benchmark::State& state, GammaRange range) {
  const std::vector<double> arguments = MakeArguments(range);
  const CSpecialFunctions functions{};
  RunPaired(
      state, arguments.size(), kGammaGoal,
      [&] {
        for (const double x : arguments) {
          std::int32_t status = CSpecialFunctions::statusSuccess;
          benchmark::DoNotOptimize(functions.Gamma(status, x));
          benchmark::DoNotOptimize(status);
        }
      },
      [&] {
        for (const double x : arguments) benchmark::DoNotOptimize(std::tgamma(x));
      });
}

bool RegisterGammaBenchmarks() {
  for (const GammaRange& range : kRanges) {
    benchmark::RegisterBenchmark(range.name, [&range](benchmark::State& state) {
      BM_Gamma_vs_tgamma(state, range);
    })->UseManualTime();
  }
  return true;
}

[[maybe_unused]] const bool kGammaBenchmarksRegistered = RegisterGammaBenchmarks();

}  // namespace
}  // namespace Tavix::Bench
