// Chain walks through the loaded module against hand walks on chains of reference decorators.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "bench/BenchEnvironment.h"
#include "bench/ChainWalks.h"
#include "bench/PairedTiming.h"

namespace Tavix::Bench {
namespace {

/// Goal of every chain walk against its hand walk, at every depth.
constexpr double kChainWalkGoal = 1.2;
/// Calls per timed batch: some microseconds even for the shortest chain.
constexpr std::size_t kCallsPerBatch = 256;
/// Bounds of the index-bounds checker: the benchmarks never convert through it.
constexpr double kLowerIndexBound = 0.0;
constexpr double kUpperIndexBound = 1.0e6;
/// Chain depths, counted in decorator levels: one level, a typical chain, a long one.
constexpr int64_t kShallowChain = 1;
constexpr int64_t kTypicalChain = 4;
constexpr int64_t kDeepChain = 16;

/// `depth` decorator levels over a TOF1 function: plain decorators, with an index-bounds checker
/// as the innermost decorator when `withChecker`, so that the search walks every level.
TransformatorPtr MakeChain(int64_t depth, bool withChecker) {
  TransformatorPtr chain = CreateTof1Function(kBenchTof1);
  int plainLevels = static_cast<int>(depth);
  if (withChecker) {
    chain = WrapIndexBoundsChecker(chain, kLowerIndexBound, kUpperIndexBound);
    --plainLevels;
  }
  return WrapInPlainDecorators(chain, plainLevels);
}

template <class A, class B>
void RequireSameObject(const QMF::CQMFPtr<A>& module, const QMF::CQMFPtr<B>& floor) {
  if (!module || !module.IsSameObject(floor)) {
    throw std::runtime_error("the module's walk and the hand walk end at different levels");
  }
}

void BM_FindIndexBoundsChecker_vs_HandWalk(benchmark::State& state) {
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  TransformatorPtr chain;
  if (!Prepare(state, [&] {
        utilities = CreateUtilities();
        chain = MakeChain(state.range(0), true);
        RequireSameObject(utilities->FindIndexBoundsChecker(chain), HandFindIndexChecker(chain));
      })) {
    return;
  }
  RunPaired(
      state, kCallsPerBatch, kChainWalkGoal,
      [&] {
        for (std::size_t c = 0; c < kCallsPerBatch; ++c) {
          benchmark::DoNotOptimize(utilities->FindIndexBoundsChecker(chain));
        }
      },
      [&] {
        for (std::size_t c = 0; c < kCallsPerBatch; ++c) {
          benchmark::DoNotOptimize(HandFindIndexChecker(chain));
        }
      });
}

// On a chain without a checker the operation walks every level and changes nothing, so every
// iteration sees the same chain.
void BM_RemoveIndexBoundsChecker_vs_HandWalk(benchmark::State& state) {
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  TransformatorPtr chain;
  if (!Prepare(state, [&] {
        utilities = CreateUtilities();
        chain = MakeChain(state.range(0), false);
        RequireSameObject(utilities->RemoveIndexBoundsChecker(chain),
                          HandRemoveIndexChecker(chain));
      })) {
    return;
  }
  RunPaired(
      state, kCallsPerBatch, kChainWalkGoal,
      [&] {
        for (std::size_t c = 0; c < kCallsPerBatch; ++c) {
          benchmark::DoNotOptimize(utilities->RemoveIndexBoundsChecker(chain));
        }
      },
      [&] {
        for (std::size_t c = 0; c < kCallsPerBatch; ++c) {
          benchmark::DoNotOptimize(HandRemoveIndexChecker(chain));
        }
      });
}

void BM_GetInnermostTransformator_vs_HandWalk(benchmark::State& state) {
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  TransformatorPtr chain;
  if (!Prepare(state, [&] {
        utilities = CreateUtilities();
        chain = MakeChain(state.range(0), false);
        RequireSameObject(utilities->GetInnermostTransformator(chain), HandInnermost(chain));
      })) {
    return;
  }
  RunPaired(
      state, kCallsPerBatch, kChainWalkGoal,
      [&] {
        for (std::size_t c = 0; c < kCallsPerBatch; ++c) {
          benchmark::DoNotOptimize(utilities->GetInnermostTransformator(chain));
        }
      },
      [&] {
        for (std::size_t c = 0; c < kCallsPerBatch; ++c) {
          benchmark::DoNotOptimize(HandInnermost(chain));
        }
      });
}

void ChainDepths(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("depth")
      ->Arg(kShallowChain)
      ->Arg(kTypicalChain)
      ->Arg(kDeepChain)
      ->UseManualTime();
}

BENCHMARK(BM_FindIndexBoundsChecker_vs_HandWalk)->Apply(ChainDepths);
BENCHMARK(BM_RemoveIndexBoundsChecker_vs_HandWalk)->Apply(ChainDepths);
BENCHMARK(BM_GetInnermostTransformator_vs_HandWalk)->Apply(ChainDepths);

}  // namespace
}  // namespace Tavix::Bench
