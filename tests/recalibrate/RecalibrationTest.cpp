// Tests of the recalibration through the module's components: the correction chain, the figures
// on the synthetic run with a known drift, the quality gates, and bad input.
#include "host/recalibrate/Recalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SyntheticRun.h"
#include "calibrate/CalibrateTestSupport.h"
#include "host/components/ChainBuilding.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::MakeSyntheticRun;
using Testing::SyntheticRun;
using Testing::SyntheticRunSettings;
using Testing::TestComponents;

/// The survey of a synthetic run's MS1 spectra.
LockMassSurvey SurveyOf(const SyntheticRun& run, double matchPpm = 25.0) {
  LockMassSurvey survey(run.locks, matchPpm);
  for (std::size_t s = 0; s < run.spectra.size(); ++s) {
    if (run.spectra[s].msLevel != 1) continue;
    survey.AddSpectrum("scan=" + std::to_string(s + 1), run.spectra[s].rtSeconds,
                       run.spectra[s].mz);
  }
  return survey;
}

Recalibration RecalibrateRun(const SyntheticRun& run, DriftFitSettings settings) {
  CorrectionChain chain(TestComponents());
  return Recalibrate(SurveyOf(run), settings, chain, *TestComponents().utilities, "run.mzML",
                     "locks.csv");
}

DriftFitSettings Chosen() {
  DriftFitSettings settings;
  settings.chooseWindow = true;
  return settings;
}

TEST(RecalibrationTest, TheCorrectionChainIsAnHPCTransformatorAroundThePassThroughFunction) {
  CorrectionChain chain(TestComponents());
  EXPECT_EQ(ChainTypeNames(chain.Chain()),
            (std::vector<std::string>{"Tavix.CCO.Transformation.HPCTransformator",
                                      "Tavix.CCO.Transformation.MzPassThroughFunction"}));
  const PpmCoefficients a = {2.5, -1e-3, 4e-7};
  chain.Use(a);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> mz = {118.0862, 0.0, 922.0098, -3.0, nan, 2121.9332};
  std::vector<double> corrected;
  std::size_t refused = 0;
  chain.Correct(mz, corrected, refused);
  ASSERT_EQ(corrected.size(), mz.size());
  EXPECT_EQ(refused, 3U);
  for (const std::size_t i : {0U, 2U, 5U}) {
    // The component's formula: m / (1 + p(m)·1e-6).
    EXPECT_NEAR(corrected[i], mz[i] / (1.0 + EvaluatePpm(a, mz[i]) * 1e-6), 1e-12 * mz[i]) << i;
  }
  // Refused values are kept as they were read.
  EXPECT_EQ(corrected[1], 0.0);
  EXPECT_EQ(corrected[3], -3.0);
  EXPECT_TRUE(std::isnan(corrected[4]));
}

TEST(RecalibrationTest, TheSyntheticRunsLockMassesAreCorrectedAndInterferencesRejected) {
  const SyntheticRun run = MakeSyntheticRun(SyntheticRunSettings{});
  const Recalibration result = RecalibrateRun(run, Chosen());
  ASSERT_EQ(result.spectra.size(), 600U);
  EXPECT_TRUE(result.failedGates.empty()) << result.failedGates.front().reason;
  EXPECT_EQ(result.locksInRange, 8U);
  EXPECT_TRUE(result.windowChosen);
  // Smoothed, each coefficient with its own cut-off; the leave-one-lock-mass-out fits use it.
  ASSERT_TRUE(result.settings.penalty);
  EXPECT_GT(result.cutoffPeriodSeconds[0], 60.0);
  EXPECT_GT(result.cutoffPeriodSeconds[1], result.cutoffPeriodSeconds[0]);
  // The drift is 1 to 9 ppm; after, the lock masses scatter by their noise (1 ppm) around 0.
  EXPECT_GT(result.before.medianAbsolutePpm, 3.0);
  EXPECT_LT(std::fabs(result.after.spread.median), 0.1);
  EXPECT_LT(result.after.spread.ScaledMad(), 1.2);
  EXPECT_LT(result.after.medianAbsolutePpm, 0.8);
  // Interferences hit 5 % of the lock masses: about 190 of 3900 are rejected, few others.
  EXPECT_GT(result.rejectedPoints, 150U);
  EXPECT_LT(result.rejectedPoints, 260U);
  EXPECT_EQ(result.usedPoints + result.rejectedPoints, result.points.size());
  // Sparse spectra (4 %) keep at most two lock masses: they take their neighbourhood's model.
  EXPECT_GT(result.neighbourhoodModels, 10U);
  EXPECT_EQ(result.ownModels + result.neighbourhoodModels + result.nearestModels, 600U);
  // A lock mass predicted by the others: noise (1 ppm) plus the model's error.
  EXPECT_GT(result.leaveOneOutPoints, 2000U);
  EXPECT_LT(result.leaveOneOutPpm, 1.3);
  for (std::size_t i = 0; i < result.points.size(); ++i) {
    const LockPoint& point = result.points[i];
    const double reference = run.locks[point.lock].mz;
    // Errors before and after are the module's: (mass - reference) / reference · 1e6.
    EXPECT_NEAR(point.errorPpm, (point.observedMz - reference) / reference * 1e6, 1e-9);
    const PpmCoefficients& a = result.spectra[point.spectrum].drift.coefficients;
    const double corrected = point.observedMz / (1.0 + EvaluatePpm(a, point.observedMz) * 1e-6);
    EXPECT_NEAR(result.errorsAfterPpm[i], (corrected - reference) / reference * 1e6, 1e-6);
  }
}

TEST(RecalibrationTest, QualityGatesRefuseARunTheLockMassesDoNotSupport) {
  struct TestCase {
    const char* what;
    SyntheticRunSettings run;
    std::size_t minLocks;
    const char* gate;  // the start of the one gate expected
  };
  SyntheticRunSettings noDrift;
  noDrift.driftScale = 0.0;
  noDrift.hvacPpm = 0.0;
  SyntheticRunSettings small;
  small.ms1Spectra = 60;
  const TestCase kCases[] = {
      // Nothing to correct: the fit can only add its own error.
      {"a run without drift", noDrift, 3, "the lock masses' median |error| after"},
      // No spectrum holds nine of the eight lock masses.
      {"more lock masses asked of a spectrum than the table has", small, 9, "most MS1 spectra"},
  };
  for (const TestCase& test : kCases) {
    DriftFitSettings settings = Chosen();
    settings.minLocks = test.minLocks;
    const Recalibration result = RecalibrateRun(MakeSyntheticRun(test.run), settings);
    ASSERT_EQ(result.failedGates.size(), 1U) << test.what;
    EXPECT_EQ(result.failedGates[0].reason.rfind(test.gate, 0), 0U)
        << test.what << ": " << result.failedGates[0].reason;
  }
}

TEST(RecalibrationTest, NoLockMassFoundAnywhereFailsTheFirstGate) {
  SyntheticRunSettings settings;
  settings.ms1Spectra = 20;
  SyntheticRun run = MakeSyntheticRun(settings);
  // Lock masses inside the run's m/z range where no peak is.
  run.locks = {{"absent", 1000.0, 1}, {"absent too", 1500.0, 1}};
  for (auto& spectrum : run.spectra) {
    std::vector<double> kept;
    for (const double mz : spectrum.mz) {
      if (std::fabs(mz - 1000.0) > 0.1 && std::fabs(mz - 1500.0) > 0.1) kept.push_back(mz);
    }
    spectrum.mz = kept;
  }
  const Recalibration result = RecalibrateRun(run, Chosen());
  ASSERT_EQ(result.failedGates.size(), 1U);
  EXPECT_EQ(result.failedGates[0].reason, "no lock mass was found in any MS1 spectrum");
  EXPECT_TRUE(result.points.empty());
}

TEST(RecalibrationTest, BadInputIsRefusedWithAClearMessage) {
  CorrectionChain chain(TestComponents());
  {
    const LockMassSurvey empty({{"lock", 500.0, 1}}, 25.0);
    try {
      Recalibrate(empty, Chosen(), chain, *TestComponents().utilities, "run.mzML", "locks.csv");
      ADD_FAILURE() << "a run without MS1 spectra was taken";
    } catch (const DataError& error) {
      EXPECT_STREQ(error.what(), "run.mzML: the run has no MS1 spectra");
    }
  }
  {
    LockMassSurvey survey({{"lock", 5000.0, 1}}, 25.0);
    survey.AddSpectrum("scan=1", 1.0, {150.0, 300.0, 1200.5});
    try {
      Recalibrate(survey, Chosen(), chain, *TestComponents().utilities, "run.mzML", "locks.csv");
      ADD_FAILURE() << "a lock table without a mass in range was taken";
    } catch (const DataError& error) {
      EXPECT_STREQ(error.what(),
                   "locks.csv: no lock mass lies within the m/z range of the run's MS1 spectra "
                   "(150.0000 to 1200.5000)");
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
