// Tests of the robust drift fit: exact recovery of a known polynomial, interferences and missing
// lock masses that do not drag it, sparse spectra that take their neighbourhood's model, and the
// accuracy on the analytes of a synthetic run with a known drift.
#include "host/recalibrate/DriftFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

#include "SyntheticRun.h"
#include "host/recalibrate/LockMassMatching.h"

namespace Tavix::Host {
namespace {

using Testing::AnalyteRmsPpm;
using Testing::MakeSyntheticRun;
using Testing::SyntheticRun;
using Testing::SyntheticRunSettings;

constexpr double kLocks[] = {118.086, 322.048, 622.029, 922.010, 1221.991, 1521.971, 1821.952};

/// Lock points of `spectra` spectra one second apart whose errors follow `drift(t, m)`; the fit
/// sees pairs of m/z and error, so each point sits at its lock mass's m/z, where `drift` is exact.
std::vector<LockPoint> PointsOf(std::size_t spectra,
                                const std::function<double(double, double)>& drift,
                                std::vector<double>& times) {
  std::vector<LockPoint> points;
  times.clear();
  for (std::size_t s = 0; s < spectra; ++s) {
    times.push_back(static_cast<double>(s));
    for (std::size_t lock = 0; lock < std::size(kLocks); ++lock) {
      const double error = drift(times.back(), kLocks[lock]);
      points.push_back(LockPoint{s, lock, kLocks[lock], error});
    }
  }
  return points;
}

TEST(DriftFitTest, RecoversAPolynomialOfEachOrderExactly) {
  struct TestCase {
    PpmModel model;
    PpmCoefficients truth;  // a0, a1, a2
    double windowSeconds;
  };
  const TestCase kCases[] = {
      {PpmModel::kConstant, {3.5, 0.0, 0.0}, 10.0},
      {PpmModel::kLinear, {-2.0, 4e-3, 0.0}, 10.0},
      {PpmModel::kQuadratic, {1.0, -3e-3, 2e-6}, 10.0},
      // Each spectrum alone.
      {PpmModel::kQuadratic, {1.0, -3e-3, 2e-6}, 0.0},
  };
  for (const TestCase& test : kCases) {
    std::vector<double> times;
    const std::vector<LockPoint> points = PointsOf(
        20, [&](double, double m) { return EvaluatePpm(test.truth, m); }, times);
    DriftFitSettings settings;
    settings.model = test.model;
    settings.rtWindowSeconds = test.windowSeconds;
    const DriftFit fit = FitDrift(times, points, settings);
    ASSERT_EQ(fit.spectra.size(), times.size());
    for (const SpectrumDrift& spectrum : fit.spectra) {
      EXPECT_EQ(spectrum.source, ModelSource::kOwn) << PpmModelName(test.model);
      EXPECT_EQ(spectrum.locksUsed, std::size(kLocks)) << PpmModelName(test.model);
      for (const double m : kLocks) {
        // The value of p, not the coefficients, is what the fit determines to rounding.
        EXPECT_NEAR(EvaluatePpm(spectrum.coefficients, m), EvaluatePpm(test.truth, m), 1e-9)
            << PpmModelName(test.model) << " window " << test.windowSeconds << " at " << m;
      }
    }
  }
}

TEST(DriftFitTest, AnInterferenceOrAMissingLockMassDoesNotDragTheFit) {
  const PpmCoefficients truth = {2.0, 1e-3, -5e-7};
  for (const double windowSeconds : {0.0, 30.0}) {
    std::vector<double> times;
    std::vector<LockPoint> points = PointsOf(
        40, [&](double, double m) { return EvaluatePpm(truth, m); }, times);
    std::vector<LockPoint> kept;
    for (LockPoint point : points) {
      // Lock 3 is hit by a +15 ppm interference in every fourth spectrum, lock 5 by -18 ppm in
      // every fifth, and lock 1 is missing from every other spectrum.
      if (point.lock == 3 && point.spectrum % 4 == 0) point.errorPpm += 15.0;
      if (point.lock == 5 && point.spectrum % 5 == 0) point.errorPpm -= 18.0;
      if (point.lock == 1 && point.spectrum % 2 == 0) continue;
      kept.push_back(point);
    }
    DriftFitSettings settings;
    settings.rtWindowSeconds = windowSeconds;
    const DriftFit fit = FitDrift(times, kept, settings);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const bool interfered = (kept[i].lock == 3 && kept[i].spectrum % 4 == 0) ||
                              (kept[i].lock == 5 && kept[i].spectrum % 5 == 0);
      if (interfered) {
        EXPECT_EQ(fit.weights[i], 0.0) << "window " << windowSeconds << " point " << i;
      } else {
        EXPECT_GT(fit.weights[i], 0.99) << "window " << windowSeconds << " point " << i;
      }
    }
    for (const SpectrumDrift& spectrum : fit.spectra) {
      for (const double m : kLocks) {
        EXPECT_NEAR(EvaluatePpm(spectrum.coefficients, m), EvaluatePpm(truth, m), 1e-6)
            << "window " << windowSeconds;
      }
    }
  }
}

TEST(DriftFitTest, ASpectrumWithTooFewLockMassesTakesItsNeighbourhoodsModelAndIsCounted) {
  std::vector<double> times;
  const std::vector<LockPoint> points = PointsOf(
      30, [](double t, double m) { return 1.0 + 0.05 * t + 1e-3 * m; }, times);
  std::vector<LockPoint> kept;
  for (const LockPoint& point : points) {
    // Spectrum 10 keeps two lock masses, spectrum 20 none.
    if (point.spectrum == 10 && point.lock >= 2) continue;
    if (point.spectrum == 20) continue;
    kept.push_back(point);
  }
  struct TestCase {
    double windowSeconds;
    ModelSource expected;  // of spectra 10 and 20
  };
  const TestCase kCases[] = {
      {8.0, ModelSource::kNeighbourhood},    // the local fit at their own time
      {0.0, ModelSource::kNearestSpectrum},  // alone, they take the nearest spectrum's
  };
  for (const TestCase& test : kCases) {
    DriftFitSettings settings;
    settings.model = PpmModel::kLinear;
    settings.rtWindowSeconds = test.windowSeconds;
    const DriftFit fit = FitDrift(times, kept, settings);
    for (std::size_t s = 0; s < times.size(); ++s) {
      const bool sparse = s == 10 || s == 20;
      EXPECT_EQ(fit.spectra[s].source, sparse ? test.expected : ModelSource::kOwn)
          << "window " << test.windowSeconds << " spectrum " << s;
    }
    EXPECT_EQ(fit.spectra[10].locksFound, 2U);
    EXPECT_EQ(fit.spectra[20].locksFound, 0U);
    // The drift is linear in time, so the neighbourhood's local linear fit is exact there, while
    // the nearest spectrum's model is one second (0.05 ppm) off.
    const double exact = 1.0 + 0.05 * 20.0 + 1e-3 * 500.0;
    const double tolerance = test.expected == ModelSource::kNeighbourhood ? 1e-9 : 0.051;
    EXPECT_NEAR(EvaluatePpm(fit.spectra[20].coefficients, 500.0), exact, tolerance);
  }
}

TEST(DriftFitTest, NoLockMassAnywhereLeavesEverySpectrumWithoutAModel) {
  const std::vector<double> times = {0.0, 1.0, 2.0};
  const DriftFit fit = FitDrift(times, {}, DriftFitSettings{});
  for (const SpectrumDrift& spectrum : fit.spectra) EXPECT_EQ(spectrum.source, ModelSource::kNone);
}

TEST(DriftFitTest, LeavingALockMassOutPredictsItFromTheOthers) {
  const PpmCoefficients truth = {2.0, 1e-3, -5e-7};
  std::vector<double> times;
  const std::vector<LockPoint> points = PointsOf(
      10, [&](double, double m) { return EvaluatePpm(truth, m); }, times);
  const DriftFit fit = FitDrift(times, points, DriftFitSettings{});
  const std::vector<SpectrumDrift> without =
      FitDriftWithoutLock(times, points, fit.weights, DriftFitSettings{}, 3);
  for (const SpectrumDrift& spectrum : without) {
    EXPECT_EQ(spectrum.locksFound, std::size(kLocks) - 1);
    EXPECT_NEAR(EvaluatePpm(spectrum.coefficients, kLocks[3]), EvaluatePpm(truth, kLocks[3]), 1e-9);
  }
}

/// The fit with windows chosen on a synthetic run whose offset cycles by `hvacPpm` every
/// `periodSeconds`.
DriftFit ChosenFitOf(double hvacPpm, double periodSeconds) {
  SyntheticRunSettings settings;
  settings.hvacPpm = hvacPpm;
  settings.hvacPeriodSeconds = periodSeconds;
  settings.analytesPerSpectrum = 0;
  const SyntheticRun run = MakeSyntheticRun(settings);
  std::vector<double> times;
  std::vector<LockPoint> points;
  for (const Testing::SyntheticSpectrum& spectrum : run.spectra) {
    if (spectrum.msLevel != 1) continue;
    for (const LockHit& hit : FindLockMasses(spectrum.mz, run.locks, 25.0)) {
      const double reference = run.locks[hit.lock].mz;
      points.push_back(LockPoint{times.size(), hit.lock, hit.observedMz,
                                 (hit.observedMz - reference) / reference * 1e6});
    }
    times.push_back(spectrum.rtSeconds);
  }
  DriftFitSettings chosen;
  chosen.chooseWindow = true;
  return FitDrift(times, points, chosen);
}

TEST(DriftFitTest, TheChosenSmoothingFollowsAFastOffsetWithAShorterCutoffThanASlowOne) {
  const DriftFit slow = ChosenFitOf(0.0, 720.0);  // a drift that wanders over the hour
  const DriftFit fast = ChosenFitOf(3.0, 240.0);  // and one with a 4-minute cycle of 3 ppm on top
  ASSERT_TRUE(slow.penalty && fast.penalty);
  // The cycling offset's cut-off is shorter, and short enough to pass the cycle.
  EXPECT_LT(fast.cutoffPeriodSeconds[0], slow.cutoffPeriodSeconds[0]);
  EXPECT_LT(fast.cutoffPeriodSeconds[0], 240.0);
  for (const DriftFit* fit : {&slow, &fast}) {
    // The m/z dependence changes slowly in both: it is smoothed more.
    EXPECT_GT(fit->cutoffPeriodSeconds[1], fit->cutoffPeriodSeconds[0]);
    EXPECT_GT(fit->cutoffPeriodSeconds[2], fit->cutoffPeriodSeconds[0]);
    EXPECT_TRUE(fit->windowErrors.empty());
  }
}

TEST(DriftFitTest, ARunTooShortToSmoothHasItsWindowsChosenByCrossValidation) {
  // Three spectra: the third differences in time leave the smoothing undetermined.
  const PpmCoefficients truth = {2.0, 1e-3, -5e-7};
  std::vector<double> times;
  const std::vector<LockPoint> points = PointsOf(
      3, [&](double, double m) { return EvaluatePpm(truth, m); }, times);
  DriftFitSettings chosen;
  chosen.chooseWindow = true;
  const DriftFit fit = FitDrift(times, points, chosen);
  EXPECT_FALSE(fit.penalty);
  EXPECT_FALSE(fit.windowErrors.empty());
  for (const SpectrumDrift& spectrum : fit.spectra) {
    EXPECT_EQ(spectrum.source, ModelSource::kOwn);
    for (const double m : kLocks) {
      EXPECT_NEAR(EvaluatePpm(spectrum.coefficients, m), EvaluatePpm(truth, m), 1e-9);
    }
  }
}

TEST(DriftFitTest, AnOffsetWithAWindowOfItsOwnFollowsAFastOffsetUnderASlowShape) {
  // The offset swings by 2 ppm within a minute; the m/z dependence hardly moves.
  auto drift = [](double t, double m) {
    return 2.0 * std::sin(t / 10.0) + 1e-3 * m - 2e-7 * m * m + 1e-4 * t;
  };
  std::vector<double> times;
  const std::vector<LockPoint> points = PointsOf(200, drift, times);
  DriftFitSettings together;
  together.rtWindowSeconds = 60.0;
  DriftFitSettings apart = together;
  apart.offsetWindowSeconds = 4.0;
  double errorTogether = 0.0;
  double errorApart = 0.0;
  const DriftFit fitTogether = FitDrift(times, points, together);
  const DriftFit fitApart = FitDrift(times, points, apart);
  EXPECT_EQ(fitApart.offsetWindowSeconds, 4.0);
  for (std::size_t s = 10; s < 190; ++s) {
    for (const double m : kLocks) {
      errorTogether = std::max(
          errorTogether,
          std::fabs(EvaluatePpm(fitTogether.spectra[s].coefficients, m) - drift(times[s], m)));
      errorApart = std::max(errorApart, std::fabs(EvaluatePpm(fitApart.spectra[s].coefficients, m) -
                                                  drift(times[s], m)));
    }
  }
  EXPECT_LT(errorApart, 0.01);
  EXPECT_GT(errorTogether, 0.5);
}

/// The analytes' RMS error after correcting every spectrum of `run` by the fit of its MS1 lock
/// masses; MS2 spectra take their parent's model.
double RmsAfterFit(const SyntheticRun& run, const DriftFitSettings& settings, int msLevel) {
  std::vector<double> times;
  std::vector<std::size_t> ms1Of(run.spectra.size(), 0);
  std::vector<LockPoint> points;
  for (std::size_t s = 0; s < run.spectra.size(); ++s) {
    const Testing::SyntheticSpectrum& spectrum = run.spectra[s];
    if (spectrum.msLevel != 1) {
      ms1Of[s] = ms1Of[spectrum.parent];
      continue;
    }
    ms1Of[s] = times.size();
    for (const LockHit& hit : FindLockMasses(spectrum.mz, run.locks, 25.0)) {
      const double reference = run.locks[hit.lock].mz;
      points.push_back(LockPoint{times.size(), hit.lock, hit.observedMz,
                                 (hit.observedMz - reference) / reference * 1e6});
    }
    times.push_back(spectrum.rtSeconds);
  }
  const DriftFit fit = FitDrift(times, points, settings);
  std::vector<std::vector<double>> corrected(run.spectra.size());
  for (std::size_t s = 0; s < run.spectra.size(); ++s) {
    const PpmCoefficients& a = fit.spectra[ms1Of[s]].coefficients;
    for (const double mz : run.spectra[s].mz) {
      corrected[s].push_back(mz / (1.0 + EvaluatePpm(a, mz) * 1e-6));
    }
  }
  return AnalyteRmsPpm(run, corrected, msLevel);
}

TEST(DriftFitTest, SharingOverRetentionTimeBringsTheAnalytesWithinAFewTenthsOfAPpm) {
  const SyntheticRun run = MakeSyntheticRun(SyntheticRunSettings{});
  DriftFitSettings shared;
  shared.chooseWindow = true;
  DriftFitSettings alone;
  alone.rtWindowSeconds = 0.0;
  const double sharedRms = RmsAfterFit(run, shared, 1);
  const double aloneRms = RmsAfterFit(run, alone, 1);
  std::vector<std::vector<double>> uncorrected;
  for (const auto& spectrum : run.spectra) uncorrected.push_back(spectrum.mz);
  const double beforeRms = AnalyteRmsPpm(run, uncorrected, 1);
  std::cout << "analytes RMS before " << beforeRms << " ppm, each spectrum alone " << aloneRms
            << " ppm, shared over chosen windows " << sharedRms << " ppm; MS2 "
            << RmsAfterFit(run, shared, 2) << " ppm\n";
  EXPECT_GT(beforeRms, 3.0);
  EXPECT_LT(sharedRms, 0.25);
  EXPECT_LT(sharedRms, 0.5 * aloneRms);
  EXPECT_LT(RmsAfterFit(run, shared, 2), 0.3);
}

}  // namespace
}  // namespace Tavix::Host
