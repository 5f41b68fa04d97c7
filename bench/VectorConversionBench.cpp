// The reference functions' vector conversions against the same conversion written inline, one
// value at a time, into a vector reserved once: TOF1 and TOF2 flight times of masses. (The TOF1
// masses of flight times are measured in MassErrorBench.cpp, beside the deviation figures they
// feed.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "bench/MassErrorCommon.h"
#include "bench/PairedTiming.h"
#include "bench/TofData.h"

namespace Tavix::Bench {
namespace {

/// Values converted per timed batch, as in the mass-error families.
constexpr std::size_t kValuesPerBatch = 10000;

/// A flight time of the inline floor, refusing what the reference function refuses on this data
/// (negative masses; the laws here rise over every mass).
template <class FlightTime>
double CheckedFlightTime(FlightTime flightTime, double mass) {
  if (!(mass >= 0.0)) throw std::domain_error("negative mass");
  return flightTime(mass);
}

enum class Law { kTof1, kTof2 };

void BM_MassToRawVector_vs_InlineConversion(benchmark::State& state, Law law) {
  const auto points = static_cast<std::size_t>(state.range(0));
  TransformatorPtr function;
  CalibrationPoints data;
  std::vector<double> moduleTimes;
  std::vector<double> floorTimes;
  const auto floorCall = [&] {
    floorTimes.clear();
    floorTimes.reserve(data.referenceMasses.size());
    for (const double mass : data.referenceMasses) {
      floorTimes.push_back(
          law == Law::kTof1
              ? CheckedFlightTime([](double m) { return Tof1FlightTime(kBenchTof1, m); }, mass)
              : CheckedFlightTime([](double m) { return Tof2FlightTime(kBenchTof2, m); }, mass));
    }
  };
  if (!Prepare(state, [&] {
        function =
            law == Law::kTof1 ? CreateTof1Function(kBenchTof1) : CreateTof2Function(kBenchTof2);
        data = MakeTof1Points(kBenchTof1, points);
        function->MassToRawVector(data.referenceMasses, moduleTimes);
        floorCall();
        RequireAgreement(moduleTimes, floorTimes, "flight times");
      })) {
    return;
  }
  const std::size_t calls = std::max<std::size_t>(1, kValuesPerBatch / points);
  RunPaired(
      state, calls, kVectorConversionGoal,
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          function->MassToRawVector(data.referenceMasses, moduleTimes);
          benchmark::DoNotOptimize(moduleTimes.data());
          benchmark::ClobberMemory();
        }
      },
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          floorCall();
          benchmark::DoNotOptimize(floorTimes.data());
          benchmark::ClobberMemory();
        }
      });
}

BENCHMARK_CAPTURE(BM_MassToRawVector_vs_InlineConversion, tof1, Law::kTof1)
    ->Apply(MassErrorPointCounts);
BENCHMARK_CAPTURE(BM_MassToRawVector_vs_InlineConversion, tof2, Law::kTof2)
    ->Apply(MassErrorPointCounts);

}  // namespace
}  // namespace Tavix::Bench
