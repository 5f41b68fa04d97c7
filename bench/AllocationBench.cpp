// Heap allocations per call of the module's operations, counted by the binary's replaced
// operator new (which the loaded modules bind to), each held to its goal.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/BenchCounters.h"
#include "bench/BenchEnvironment.h"
#include "bench/TofData.h"

namespace Tavix::Bench {
namespace {

/// Points of the statistics calls: a calibration of ordinary size.
constexpr std::size_t kPointCount = 1000;
/// Bounds wide enough that no flight time of the points is refused (they lie near 1e4 to 1e5).
constexpr double kLowerBound = 0.0;
constexpr double kUpperBound = 1.0e6;
/// An HPC correction of zero ppm: the masses pass unchanged.
constexpr double kNoCorrection = 0.0;
/// Decorator levels of the chain without checkers.
constexpr int kPlainChainLevels = 2;

/// What the operations run on, built once for all allocation benchmarks.
struct AllocationFixture {
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  QMF::CQMFPtr<QMF::IObjectFactory> utilitiesFactory;
  QMF_GUID utilitiesId;
  TransformatorPtr function;
  /// plain decorator → raw-bounds checker → HPC transformator → index-bounds checker → TOF1:
  /// every kind of level the operations look for, below at least one other level.
  TransformatorPtr mixedChain;
  /// Plain decorators over the TOF1 function: the Remove operations walk it and change nothing.
  TransformatorPtr plainChain;
  CalibrationPoints points;
};

// A function-local static: built on first use; a failed build throws again at the next use.
const AllocationFixture& Fixture() {
  static const AllocationFixture fixture = [] {
    AllocationFixture built;
    built.utilities = CreateUtilities();
    built.utilitiesFactory = Modules().utilities;
    built.utilitiesId = built.utilitiesFactory->FindType(kUtilitiesTypeName)->GetGuid();
    built.function = CreateTof1Function(kBenchTof1);
    built.mixedChain = WrapPlainDecorator(WrapRawBoundsChecker(
        WrapHPC(WrapIndexBoundsChecker(built.function, kLowerBound, kUpperBound), kNoCorrection,
                kNoCorrection, kNoCorrection),
        kLowerBound, kUpperBound));
    built.plainChain = WrapInPlainDecorators(built.function, kPlainChainLevels);
    built.points = MakeTof1Points(kBenchTof1, kPointCount);
    return built;
  }();
  return fixture;
}

/// How a case's allocation count is judged.
enum class AllocationGoal {
  kExactly,  // the goal is the count per call
  kAtLeast,  // the count must reach the goal
  kNone,     // reported for information
};

struct AllocationCase {
  const char* operation;                   // benchmark name
  AllocationGoal goalKind;                 // how the count is judged
  double goal;                             // allocations per call
  void (*call)(const AllocationFixture&);  // one call of the operation
};

using F = AllocationFixture;

// Grouped by goal. The find-and-read operations and the walk to the innermost level only take
// references; each deviation operation needs its vector of converted masses; GetMassErrorsPpm
// (into a vector reused from call to call), the Remove walks, the type lookups and the creation of
// a checker are shown for information; CreateInstance must count the component it makes, or the
// count does not see the module's allocations.
const AllocationCase kCases[] = {
    {"GetMassErrorPpm", AllocationGoal::kExactly, 0,
     [](const F& f) {
       benchmark::DoNotOptimize(
           f.utilities->GetMassErrorPpm(f.function, f.points.raw[0], f.points.referenceMasses[0]));
     }},
    {"GetInnermostTransformator", AllocationGoal::kExactly, 0,
     [](const F& f) {
       benchmark::DoNotOptimize(f.utilities->GetInnermostTransformator(f.mixedChain));
     }},
    {"FindRawBoundsChecker", AllocationGoal::kExactly, 0,
     [](const F& f) { benchmark::DoNotOptimize(f.utilities->FindRawBoundsChecker(f.mixedChain)); }},
    {"HasRawBoundsChecker", AllocationGoal::kExactly, 0,
     [](const F& f) { benchmark::DoNotOptimize(f.utilities->HasRawBoundsChecker(f.mixedChain)); }},
    {"GetRawBounds", AllocationGoal::kExactly, 0,
     [](const F& f) {
       double lower = 0.0;
       double upper = 0.0;
       benchmark::DoNotOptimize(f.utilities->GetRawBounds(f.mixedChain, lower, upper));
     }},
    {"FindIndexBoundsChecker", AllocationGoal::kExactly, 0,
     [](const F& f) {
       benchmark::DoNotOptimize(f.utilities->FindIndexBoundsChecker(f.mixedChain));
     }},
    {"HasIndexBoundsChecker", AllocationGoal::kExactly, 0,
     [](const F& f) {
       benchmark::DoNotOptimize(f.utilities->HasIndexBoundsChecker(f.mixedChain));
     }},
    {"GetIndexBounds", AllocationGoal::kExactly, 0,
     [](const F& f) {
       std::int32_t lower = 0;
       std::int32_t upper = 0;
       benchmark::DoNotOptimize(f.utilities->GetIndexBounds(f.mixedChain, lower, upper));
     }},
    {"GetIndexBoundsReal64", AllocationGoal::kExactly, 0,
     [](const F& f) {
       double lower = 0.0;
       double upper = 0.0;
       benchmark::DoNotOptimize(f.utilities->GetIndexBoundsReal64(f.mixedChain, lower, upper));
     }},
    {"FindTransformatorHPC", AllocationGoal::kExactly, 0,
     [](const F& f) { benchmark::DoNotOptimize(f.utilities->FindTransformatorHPC(f.mixedChain)); }},
    {"HasTransformatorHPC", AllocationGoal::kExactly, 0,
     [](const F& f) { benchmark::DoNotOptimize(f.utilities->HasTransformatorHPC(f.mixedChain)); }},

    {"GetMassErrorStdDev", AllocationGoal::kExactly, 1,
     [](const F& f) {
       benchmark::DoNotOptimize(
           f.utilities->GetMassErrorStdDev(f.function, f.points.raw, f.points.referenceMasses));
     }},
    {"GetMassErrorStdDevPpm", AllocationGoal::kExactly, 1,
     [](const F& f) {
       benchmark::DoNotOptimize(
           f.utilities->GetMassErrorStdDevPpm(f.function, f.points.raw, f.points.referenceMasses));
     }},
    {"GetMassErrorStdDevPpmUnbiased", AllocationGoal::kExactly, 1,
     [](const F& f) {
       benchmark::DoNotOptimize(f.utilities->GetMassErrorStdDevPpmUnbiased(
           f.function, f.points.raw, f.points.referenceMasses, 0));
     }},

    {"GetMassErrorsPpm", AllocationGoal::kNone, 0,
     [](const F& f) {
       static thread_local std::vector<double> errors;
       f.utilities->GetMassErrorsPpm(f.function, f.points.raw, f.points.referenceMasses, errors);
       benchmark::DoNotOptimize(errors.data());
     }},
    {"RemoveRawBoundsChecker", AllocationGoal::kNone, 0,
     [](const F& f) {
       benchmark::DoNotOptimize(f.utilities->RemoveRawBoundsChecker(f.plainChain));
     }},
    {"RemoveIndexBoundsChecker", AllocationGoal::kNone, 0,
     [](const F& f) {
       benchmark::DoNotOptimize(f.utilities->RemoveIndexBoundsChecker(f.plainChain));
     }},
    {"RemoveTransformatorHPC", AllocationGoal::kNone, 0,
     [](const F& f) {
       benchmark::DoNotOptimize(f.utilities->RemoveTransformatorHPC(f.plainChain));
     }},

    {"FindTypeById", AllocationGoal::kNone, 0,
     [](const F& f) { benchmark::DoNotOptimize(f.utilitiesFactory->FindType(f.utilitiesId)); }},
    {"FindTypeByQualifiedName", AllocationGoal::kNone, 0,
     [](const F& f) {
       benchmark::DoNotOptimize(f.utilitiesFactory->FindType(kUtilitiesQualifiedName));
     }},
    {"CreateQMFObjectWithArgs_IndexBoundsChecker", AllocationGoal::kNone, 0,
     [](const F& f) {
       benchmark::DoNotOptimize(QMF::CreateQMFObjectWithArgs(
           CCO::IndexBoundsCheckerClassId(), CCO::kComponentVersion,
           {QMF::CQMFPtr<QMF::IObject>(f.function), QMF::Real64::Create(kLowerBound),
            QMF::Real64::Create(kUpperBound)}));
     }},

    {"CreateInstance", AllocationGoal::kAtLeast, 1,
     [](const F& f) {
       benchmark::DoNotOptimize(f.utilitiesFactory->CreateInstance(f.utilitiesId));
     }},
};

void MeasureAllocations(benchmark::State& state, const AllocationCase& allocationCase) {
  const AllocationFixture* fixture = nullptr;
  // The first call may build a component's lazily made constants; it is not counted.
  if (!Prepare(state, [&] {
        fixture = &Fixture();
        allocationCase.call(*fixture);
      })) {
    return;
  }
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = ThreadAllocationCount();
    allocationCase.call(*fixture);
    allocations += ThreadAllocationCount() - before;
  }
  state.counters[kAllocsCounter] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  if (allocationCase.goalKind == AllocationGoal::kExactly) {
    state.counters[kAllocsGoalCounter] = allocationCase.goal;
  } else if (allocationCase.goalKind == AllocationGoal::kAtLeast) {
    state.counters[kAllocsAtLeastCounter] = allocationCase.goal;
  }
}

bool RegisterAllocationBenchmarks() {
  for (const AllocationCase& allocationCase : kCases) {
    benchmark::RegisterBenchmark(
        (std::string("BM_Allocations/") + allocationCase.operation).c_str(),
        [&allocationCase](benchmark::State& state) { MeasureAllocations(state, allocationCase); });
  }
  return true;
}

[[maybe_unused]] const bool kAllocationBenchmarksRegistered = RegisterAllocationBenchmarks();

}  // namespace
}  // namespace Tavix::Bench
