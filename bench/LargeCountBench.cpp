// The deviation operations on 1e7 points against the same operation on 1e5 points, called a
// hundred times, so that both batches convert and sum the same number of points: the ratio is the
// cost per point at 1e7 over that at 1e5. Each call allocates its mass vector afresh (80 MB at
// 1e7), which costs nothing extra per point only when the allocator hands back pages already
// mapped (TuneAllocator, called at the start of the benchmark process).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "bench/BenchEnvironment.h"
#include "bench/PairedTiming.h"
#include "bench/TofData.h"

namespace Tavix::Bench {
namespace {

/// Goal: a point costs at most 1.2 times as much at 1e7 points as at 1e5.
constexpr double kLargeCountGoal = 1.2;
constexpr std::size_t kLargeCount = 10000000;
constexpr std::size_t kReferenceCount = 100000;
constexpr std::size_t kReferenceCallsPerLargeCall = kLargeCount / kReferenceCount;
/// The bias-corrected figure needs a degrees-of-freedom count; its value only decides whether
/// the gamma functions are evaluated, which at these counts they are not (n ≥ 344 gives −1).
constexpr std::uint32_t kDegreesOfFreedom = 3;

enum class Deviation { kMass, kPpm, kPpmUnbiased };

double Call(CCO::ICalibrationUtilities& utilities, const TransformatorPtr& function,
            const CalibrationPoints& points, Deviation deviation) {
  switch (deviation) {
    case Deviation::kMass:
      return utilities.GetMassErrorStdDev(function, points.raw, points.referenceMasses);
    case Deviation::kPpm:
      return utilities.GetMassErrorStdDevPpm(function, points.raw, points.referenceMasses);
    case Deviation::kPpmUnbiased:
      break;
  }
  return utilities.GetMassErrorStdDevPpmUnbiased(function, points.raw, points.referenceMasses,
                                                 kDegreesOfFreedom);
}

void BM_DeviationPerPoint(benchmark::State& state, Deviation deviation) {
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  TransformatorPtr function;
  CalibrationPoints large;
  CalibrationPoints reference;
  if (!Prepare(state, [&] {
        utilities = CreateUtilities();
        function = CreateTof1Function(kBenchTof1);
        large = MakeTof1Points(kBenchTof1, kLargeCount);
        reference = MakeTof1Points(kBenchTof1, kReferenceCount);
      })) {
    return;
  }
  RunPaired(
      state, 1, kLargeCountGoal,
      [&] { benchmark::DoNotOptimize(Call(*utilities, function, large, deviation)); },
      [&] {
        for (std::size_t c = 0; c < kReferenceCallsPerLargeCall; ++c) {
          benchmark::DoNotOptimize(Call(*utilities, function, reference, deviation));
        }
      });
}

BENCHMARK_CAPTURE(BM_DeviationPerPoint, GetMassErrorStdDev_1e7_vs_1e5, Deviation::kMass)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeviationPerPoint, GetMassErrorStdDevPpm_1e7_vs_1e5, Deviation::kPpm)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeviationPerPoint, GetMassErrorStdDevPpmUnbiased_1e7_vs_1e5,
                  Deviation::kPpmUnbiased)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Tavix::Bench
