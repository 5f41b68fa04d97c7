// Throughput of GetMassErrorStdDevPpm on 1 to 8 threads, each thread on its own chain or all on
// one shared chain, whose reference count every call then changes from every thread.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "bench/BenchCounters.h"
#include "bench/BenchEnvironment.h"
#include "bench/TofData.h"

namespace Tavix::Bench {
namespace {

/// Goal: 8 threads on separate chains do at least 6 times the calls of one thread.
constexpr double kSeparateChainsSpeedupGoal = 6.0;
/// Point counts: an ordinary calibration, whose conversion dominates a call, and a tiny one,
/// where the reference-count traffic of each call weighs most.
constexpr int64_t kOrdinaryPointCount = 1000;
constexpr int64_t kTinyPointCount = 10;
/// Thread counts of the runs.
constexpr int kThreadCounts[] = {1, 2, 4, 8};

/// Objects every thread reads: the component (stateless, shared) and the points; and the chain
/// the shared runs use. Built once, by whichever thread comes first.
struct SharedObjects {
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  TransformatorPtr sharedChain;
  CalibrationPoints ordinaryPoints;
  CalibrationPoints tinyPoints;
};

const SharedObjects& Shared() {
  static const SharedObjects shared = [] {
    SharedObjects built;
    built.utilities = CreateUtilities();
    built.sharedChain = CreateTof1Function(kBenchTof1);
    built.ordinaryPoints = MakeTof1Points(kBenchTof1, kOrdinaryPointCount);
    built.tinyPoints = MakeTof1Points(kBenchTof1, kTinyPointCount);
    return built;
  }();
  return shared;
}

enum class ChainSharing { kSeparate, kShared };

void BM_StdDevPpmThroughput(benchmark::State& state, ChainSharing sharing) {
  const SharedObjects* shared = nullptr;
  TransformatorPtr chain;
  if (!Prepare(state, [&] {
        shared = &Shared();
        chain =
            sharing == ChainSharing::kShared ? shared->sharedChain : CreateTof1Function(kBenchTof1);
      })) {
    return;
  }
  const CalibrationPoints& points =
      state.range(0) == kTinyPointCount ? shared->tinyPoints : shared->ordinaryPoints;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        shared->utilities->GetMassErrorStdDevPpm(chain, points.raw, points.referenceMasses));
  }
  state.SetItemsProcessed(state.iterations());
  if (sharing == ChainSharing::kSeparate && state.range(0) == kOrdinaryPointCount) {
    state.counters[kSpeedupGoalCounter] =
        benchmark::Counter(kSeparateChainsSpeedupGoal, benchmark::Counter::kAvgThreads);
  }
}

void ThreadCounts(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("n")->Arg(kOrdinaryPointCount)->Arg(kTinyPointCount)->UseRealTime();
  for (const int threads : kThreadCounts) benchmark->Threads(threads);
}

BENCHMARK_CAPTURE(BM_StdDevPpmThroughput, separate_chains, ChainSharing::kSeparate)
    ->Apply(ThreadCounts);
BENCHMARK_CAPTURE(BM_StdDevPpmThroughput, shared_chain, ChainSharing::kShared)->Apply(ThreadCounts);

}  // namespace
}  // namespace Tavix::Bench
