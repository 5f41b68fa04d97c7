// Mass-error statistics through the loaded module against their floors: the deviation figures
// against an inline loop, and the ppm-error vector against its contract's hand loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "bench/InlineFloors.h"
#include "bench/MassErrorCommon.h"
#include "bench/PairedTiming.h"
#include "bench/TofData.h"

namespace Tavix::Bench {
namespace {

/// Points converted per timed batch: enough that a batch lasts tens of microseconds, far above
/// the clock's resolution and cost.
constexpr std::size_t kPointsPerBatch = 10000;

// Integer division gives 10 calls at 1000 points, but 10000 / 100000 is 0, so the lower bound of 1
// keeps a large batch from being empty. `points` must not be 0, since it is the divisor.
std::size_t CallsPerBatch(std::size_t points) {
  return std::max<std::size_t>(1, kPointsPerBatch / points);
}

/// Which deviation operation a benchmark measures.
enum class Deviation { kPpm, kMass };
/// Which floor a deviation operation is measured against.
enum class DeviationFloor { kInline, kContract };

// Builds one module call and one floor call over the same points, proves that they agree, then
// hands both to RunPaired. `deviation` picks the figure on both sides at once, so a ppm result is
// never compared with one in mass units.
void BM_MassErrorStdDev(benchmark::State& state, Deviation deviation, DeviationFloor floorKind) {
  const auto points = static_cast<std::size_t>(state.range(0));
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  TransformatorPtr function;
  CalibrationPoints data;
  // Captures by reference, so the lambda may be written before the objects exist. It must not run
  // until the setup below has filled `utilities`, `function` and `data`.
  const auto moduleCall = [&] {
    return deviation == Deviation::kPpm
               ? utilities->GetMassErrorStdDevPpm(function, data.raw, data.referenceMasses)
               : utilities->GetMassErrorStdDev(function, data.raw, data.referenceMasses);
  };
  const auto floorCall = [&] {
    if (floorKind == DeviationFloor::kContract) {
      return ContractFloorStdDev(function, data.raw, data.referenceMasses,
                                 deviation == Deviation::kPpm);
    }
    return deviation == Deviation::kPpm
               ? InlineStdDevPpm(kBenchTof1, data.raw, data.referenceMasses)
               : InlineStdDev(kBenchTof1, data.raw, data.referenceMasses);
  };
  // Setup runs outside the timed loop, and a false result returns before RunPaired, so nothing is
  // timed on empty data.
  if (!Prepare(state, [&] {
        utilities = CreateUtilities();
        function = CreateTof1Function(kBenchTof1);
        data = MakeTof1Points(kBenchTof1, points);
        // Must come last, because both lambdas read what the three lines above create. The order
        // of arguments matters too: the tolerance is scaled by the second one, the floor.
        RequireAgreement(moduleCall(), floorCall(), "deviation");
      })) {
    return;
  }
  // The same count drives both loops and is passed to RunPaired, which divides by it. If they
  // differed, the reported time per call would be wrong.
  const std::size_t calls = CallsPerBatch(points);
  // Only the inline floor carries the 1.10 goal here. The contract floor already includes the
  // pointer copy, the interface call and the new mass vector, so its ratio is reported for
  // information.
  RunPaired(
      state, calls, floorKind == DeviationFloor::kInline ? kMassErrorGoal : kNoGoal,
      [&] {
        for (std::size_t c = 0; c < calls; ++c) benchmark::DoNotOptimize(moduleCall());
      },
      [&] {
        for (std::size_t c = 0; c < calls; ++c) benchmark::DoNotOptimize(floorCall());
      });
}

/// Which floor GetMassErrorsPpm is measured against.
enum class ErrorsFloor { kContract, kInline };

// Measures the operation that fills a caller's vector instead of returning one figure. The two
// result vectors live outside the loops and are reused by later calls, so the floor allocates only
// while its vector first grows.
void BM_GetMassErrorsPpm(benchmark::State& state, ErrorsFloor floorKind) {
  const auto points = static_cast<std::size_t>(state.range(0));
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  TransformatorPtr function;
  CalibrationPoints data;
  std::vector<double> moduleErrors;
  std::vector<double> floorErrors;
  const auto floorCall = [&] {
    if (floorKind == ErrorsFloor::kContract) {
      ContractFloorErrorsPpm(function, data.raw, data.referenceMasses, floorErrors);
    } else {
      InlineErrorsPpm(kBenchTof1, data.raw, data.referenceMasses, floorErrors);
    }
  };
  if (!Prepare(state, [&] {
        utilities = CreateUtilities();
        function = CreateTof1Function(kBenchTof1);
        data = MakeTof1Points(kBenchTof1, points);
        utilities->GetMassErrorsPpm(function, data.raw, data.referenceMasses, moduleErrors);
        // Fills `floorErrors` for the check and also grows it to full size, so the floor's later
        // `reserve` calls find the room already there.
        floorCall();
        RequireAgreement(moduleErrors, floorErrors, "errors");
      })) {
    return;
  }
  const std::size_t calls = CallsPerBatch(points);
  // The goal sits on the other floor than in the deviation benchmark: the contract asks for a
  // pointer copy and an interface call per pair, which the inline loop does not pay for.
  RunPaired(
      state, calls, floorKind == ErrorsFloor::kContract ? kMassErrorGoal : kNoGoal,
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          utilities->GetMassErrorsPpm(function, data.raw, data.referenceMasses, moduleErrors);
          // Passing the data pointer makes the buffer visible to the optimizer's barrier, and
          // ClobberMemory then forces the writes to count as used. Without the pair, stores that
          // the next call overwrites could be dropped.
          benchmark::DoNotOptimize(moduleErrors.data());
          benchmark::ClobberMemory();
        }
      },
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          floorCall();
          benchmark::DoNotOptimize(floorErrors.data());
          benchmark::ClobberMemory();
        }
      });
}

// What the deviation operations cannot do without: the one RawToMassVector call of the reference
// TOF1 function, against the same conversion inline into a vector reserved once.
void BM_RawToMassVector_vs_InlineConversion(benchmark::State& state) {
  const auto points = static_cast<std::size_t>(state.range(0));
  TransformatorPtr function;
  CalibrationPoints data;
  std::vector<double> moduleMasses;
  std::vector<double> floorMasses;
  const auto floorCall = [&] {
    floorMasses.clear();
    floorMasses.reserve(data.raw.size());
    // Converts through the checked function, so the floor also pays for the range test on each
    // flight time.
    for (const double raw : data.raw) floorMasses.push_back(CheckedTof1Mass(kBenchTof1, raw));
  };
  if (!Prepare(state, [&] {
        function = CreateTof1Function(kBenchTof1);
        data = MakeTof1Points(kBenchTof1, points);
        function->RawToMassVector(data.raw, moduleMasses);
        floorCall();
        RequireAgreement(moduleMasses, floorMasses, "masses");
      })) {
    return;
  }
  const std::size_t calls = CallsPerBatch(points);
  // The goal of 0.70 is below 1, so the module has to beat the inline loop: if that takes 10 µs
  // per call, the vector call may take 7 µs at most.
  RunPaired(
      state, calls, kVectorConversionGoal,
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          function->RawToMassVector(data.raw, moduleMasses);
          benchmark::DoNotOptimize(moduleMasses.data());
          benchmark::ClobberMemory();
        }
      },
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          floorCall();
          benchmark::DoNotOptimize(floorMasses.data());
          benchmark::ClobberMemory();
        }
      });
}

// The second macro argument becomes part of the reported benchmark name, which the summary uses to
// group repetitions, so each registration of one function needs its own.
BENCHMARK_CAPTURE(BM_MassErrorStdDev, GetMassErrorStdDevPpm_vs_InlineLoop, Deviation::kPpm,
                  DeviationFloor::kInline)
    ->Apply(MassErrorPointCounts);
BENCHMARK_CAPTURE(BM_MassErrorStdDev, GetMassErrorStdDev_vs_InlineLoop, Deviation::kMass,
                  DeviationFloor::kInline)
    ->Apply(MassErrorPointCounts);
BENCHMARK_CAPTURE(BM_MassErrorStdDev, GetMassErrorStdDevPpm_vs_ContractFloor, Deviation::kPpm,
                  DeviationFloor::kContract)
    ->Apply(MassErrorPointCounts);
BENCHMARK_CAPTURE(BM_MassErrorStdDev, GetMassErrorStdDev_vs_ContractFloor, Deviation::kMass,
                  DeviationFloor::kContract)
    ->Apply(MassErrorPointCounts);
BENCHMARK(BM_RawToMassVector_vs_InlineConversion)->Apply(MassErrorPointCounts);
BENCHMARK_CAPTURE(BM_GetMassErrorsPpm, vs_ContractFloor, ErrorsFloor::kContract)
    ->Apply(MassErrorPointCounts);
BENCHMARK_CAPTURE(BM_GetMassErrorsPpm, vs_InlineLoop, ErrorsFloor::kInline)
    ->Apply(MassErrorPointCounts);

}  // namespace
}  // namespace Tavix::Bench
