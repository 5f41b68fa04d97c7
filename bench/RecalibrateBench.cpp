// The drift fit of recalibrate on the lock masses of the tests' synthetic run (600 MS1 spectra,
// about 3,900 lock masses): the default smoothing with its choice of penalty weights, the
// leave-one-lock-mass-out fits of the summary, and a local fit over one given window, for
// scale. The whole command against OpenMS is timed side by side by
// bench/recalibrate/compare_with_openms.py and whole processes timed side by side (bench/README.md).
#include <benchmark/benchmark.h>

#include <vector>

#include "host/recalibrate/DriftFit.h"
#include "host/recalibrate/LockMassMatching.h"
#include "tests/recalibrate/SyntheticRun.h"

namespace Tavix::Bench {
namespace {

using Host::DriftFit;
using Host::DriftFitSettings;
using Host::LockPoint;

/// The lock masses of the synthetic run as recalibrate finds them (25 ppm window).
struct LockPoints {
  std::vector<double> times;
  std::vector<LockPoint> points;
};

const LockPoints& SyntheticLockPoints() {
  static const LockPoints lockPoints = [] {
    constexpr double kMatchPpm = 25.0;
    const Host::Testing::SyntheticRun run =
        Host::Testing::MakeSyntheticRun(Host::Testing::SyntheticRunSettings{});
    LockPoints made;
    for (const Host::Testing::SyntheticSpectrum& spectrum : run.spectra) {
      if (spectrum.msLevel != 1) continue;
      for (const Host::LockHit& hit : Host::FindLockMasses(spectrum.mz, run.locks, kMatchPpm)) {
        const double reference = run.locks[hit.lock].mz;
        made.points.push_back(LockPoint{made.times.size(), hit.lock, hit.observedMz,
                                        (hit.observedMz - reference) / reference * 1e6});
      }
      made.times.push_back(spectrum.rtSeconds);
    }
    return made;
  }();
  return lockPoints;
}

void SetCounts(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(SyntheticLockPoints().points.size()));
}

void BM_FitDrift_SmoothingChosen(benchmark::State& state) {
  const LockPoints& input = SyntheticLockPoints();
  DriftFitSettings settings;
  settings.chooseWindow = true;
  for (auto _ : state) {
    DriftFit fit = Host::FitDrift(input.times, input.points, settings);
    benchmark::DoNotOptimize(fit.spectra.data());
  }
  SetCounts(state);
}
BENCHMARK(BM_FitDrift_SmoothingChosen)->Unit(benchmark::kMillisecond);

void BM_FitDrift_LeaveOneLockMassOut(benchmark::State& state) {
  const LockPoints& input = SyntheticLockPoints();
  DriftFitSettings chosen;
  chosen.chooseWindow = true;
  const DriftFit fit = Host::FitDrift(input.times, input.points, chosen);
  DriftFitSettings fixed = chosen;
  fixed.chooseWindow = false;
  fixed.penalty = fit.penalty;
  const std::vector<std::size_t> interior = {1, 2, 3, 4, 5, 6};  // of the eight lock masses
  for (auto _ : state) {
    auto fits =
        Host::FitDriftWithoutEachLock(input.times, input.points, fit.weights, fixed, interior);
    benchmark::DoNotOptimize(fits.data());
  }
  SetCounts(state);
}
BENCHMARK(BM_FitDrift_LeaveOneLockMassOut)->Unit(benchmark::kMillisecond);

void BM_FitDrift_LocalFitOneWindow(benchmark::State& state) {
  const LockPoints& input = SyntheticLockPoints();
  DriftFitSettings settings;  // one 300 s window
  for (auto _ : state) {
    DriftFit fit = Host::FitDrift(input.times, input.points, settings);
    benchmark::DoNotOptimize(fit.spectra.data());
  }
  SetCounts(state);
}
BENCHMARK(BM_FitDrift_LocalFitOneWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Tavix::Bench
