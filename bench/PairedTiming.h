// Paired measurement: a module batch and its floor batch, timed in alternation inside one
// benchmark run, so that both see the same machine load and their ratio holds on a busy machine.
//
//   BENCHMARK(BM_Find)->UseManualTime();
//   void BM_Find(benchmark::State& state) {
//     RunPaired(state, kCallsPerBatch, kGoal, [&] { ...module calls... }, [&] { ...floor... });
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

#include "bench/BenchCounters.h"

namespace Tavix::Bench {

/// Runs the benchmark loop: each iteration times one module batch and one floor batch (each
/// `callsPerBatch` calls), the one first on even iterations and the other first on odd ones, so
/// that neither always runs on caches the other warmed. The iteration time (register with
/// UseManualTime) is the module batch; the counters give both per call and their ratio.
template <class ModuleBatch, class FloorBatch>
void RunPaired(benchmark::State& state, std::size_t callsPerBatch, double goalMax,
               ModuleBatch&& module, FloorBatch&& floor) {
  using Clock = std::chrono::steady_clock;
  Clock::duration moduleTotal{};
  Clock::duration floorTotal{};
  bool moduleFirst = true;
  for (auto _ : state) {
    Clock::duration moduleTime{};
    if (moduleFirst) {
      const Clock::time_point start = Clock::now();
      module();
      const Clock::time_point middle = Clock::now();
      floor();
      const Clock::time_point end = Clock::now();
      moduleTime = middle - start;
      floorTotal += end - middle;
    } else {
      const Clock::time_point start = Clock::now();
      floor();
      const Clock::time_point middle = Clock::now();
      module();
      const Clock::time_point end = Clock::now();
      floorTotal += middle - start;
      moduleTime = end - middle;
    }
    moduleFirst = !moduleFirst;
    moduleTotal += moduleTime;
    state.SetIterationTime(std::chrono::duration<double>(moduleTime).count());
  }
  const double calls = static_cast<double>(state.iterations()) * static_cast<double>(callsPerBatch);
  const double moduleNs = std::chrono::duration<double, std::nano>(moduleTotal).count() / calls;
  const double floorNs = std::chrono::duration<double, std::nano>(floorTotal).count() / calls;
  state.counters[kModuleNsCounter] = moduleNs;
  state.counters[kFloorNsCounter] = floorNs;
  state.counters[kRatioCounter] = floorNs > 0.0 ? moduleNs / floorNs : 0.0;
  state.counters[kGoalMaxCounter] = goalMax;
  state.SetItemsProcessed(static_cast<int64_t>(calls));
}

}  // namespace Tavix::Bench
