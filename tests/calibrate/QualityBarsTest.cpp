// Calibrating from peaks on seeded synthetic acquisitions with known constants: matching under
// starting constants 300 ppm off, the robust rule against bad calibrants, and the error of the
// result against the true law.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "calibrate/SyntheticAcquisition.h"
#include "host/calibrate/IterativeMatching.h"
#include "host/fit/TimeLawFit.h"
#include "host/fit/WeightedLawFit.h"

namespace Tavix::Host {
namespace {

using Testing::Acquisition;
using Testing::AcquisitionSpec;
using Testing::MakeAcquisition;
using Testing::RmsAgainstTruthPpm;
using Testing::TestComponents;
using Testing::TrueConstants;
using Testing::TrueTime;

constexpr double kPpm = 1e-6;
/// 13C - 12C: the first isotope peak of a singly charged ion lies this far above it, Da.
constexpr double kIsotopeSpacing = 1.00336;
/// Every starting constant is this far off (a drift of the instrument's scale).
constexpr double kStartingOffsetPpm = 300.0;
/// Seeds of the synthetic sets; each bar holds for every one.
constexpr std::uint64_t kSeeds[] = {1, 2, 3, 4, 5};
constexpr TimeLawModel kModels[] = {TimeLawModel::kTOF1, TimeLawModel::kTOF2};

/// The bar of every set: the RMS error against the true law within 10% of that of the weighted
/// least-squares fit of the good calibrants with their own peaks, which is what a perfect
/// matching and rejection give. (With errors of 1 ppm standard deviation that fit itself lies
/// 0.3 to 0.6 ppm from the true law over these seeds, as theory says: about √(k / n) ppm.)
constexpr double kRmsRatio = 1.10;

std::vector<double> StartingConstants(TimeLawModel model) {
  std::vector<double> constants = TrueConstants(model);
  for (double& constant : constants) constant *= 1.0 + kStartingOffsetPpm * kPpm;
  return constants;
}

struct CalibrationRun {
  MatchedCalibration result;
  std::vector<double> constants;
};

CalibrationRun Calibrate(TimeLawModel model, const Acquisition& acquisition) {
  FittedChain calibration(model, StartingConstants(model), TestComponents());
  CalibrationRun run;
  run.result = MatchAndFit(acquisition.peakRaws, acquisition.referenceMasses, calibration,
                           MatchingSettings{});
  run.constants = calibration.Constants();
  return run;
}

/// Whether calibrant `index` was used by the fit.
bool Used(const MatchedCalibration& result, std::size_t index) {
  for (std::size_t k = 0; k < result.matchedCalibrants.size(); ++k) {
    if (result.matchedCalibrants[k] == index) return result.fit.used[k];
  }
  return false;
}

std::string Describe(TimeLawModel model, std::uint64_t seed) {
  return ModelName(model) + ", seed " + std::to_string(seed);
}

/// RMS against the truth of the best fit there is: every good calibrant with its own peak but
/// `skipped`, fitted by the weighted least squares of the noise model (PpmRowScales of the true
/// law: residuals in ppm of m/z, as the noise is).
double PlainFitRms(TimeLawModel model, const Acquisition& acquisition,
                   std::size_t skipped = Testing::kNoOwnPeak) {
  std::vector<double> raws;
  std::vector<double> masses;
  for (std::size_t i = 0; i < acquisition.referenceMasses.size(); ++i) {
    if (i == skipped) continue;
    raws.push_back(acquisition.peakRaws[acquisition.ownPeak[i]]);
    masses.push_back(acquisition.referenceMasses[i]);
  }
  const WeightedLawFit fit(model, raws, masses, PpmRowScales(model, TrueConstants(model), masses));
  return RmsAgainstTruthPpm(model, fit.Constants());
}

TEST(QualityBarsTest, CleanSetUsesEveryCalibrantAndMatchesThePlainFit) {
  for (const TimeLawModel model : kModels) {
    for (const std::uint64_t seed : kSeeds) {
      AcquisitionSpec spec;
      spec.model = model;
      spec.seed = seed;
      const Acquisition acquisition = MakeAcquisition(spec);
      const CalibrationRun run = Calibrate(model, acquisition);
      for (std::size_t i = 0; i < acquisition.referenceMasses.size(); ++i) {
        EXPECT_EQ(run.result.matches[i].peak, acquisition.ownPeak[i]) << Describe(model, seed);
        EXPECT_TRUE(Used(run.result, i)) << Describe(model, seed) << ", calibrant " << i;
      }
      const double plain = PlainFitRms(model, acquisition);
      const double robust = RmsAgainstTruthPpm(model, run.constants);
      EXPECT_LE(robust, kRmsRatio * plain) << Describe(model, seed);
      EXPECT_TRUE(run.result.converged) << Describe(model, seed);
    }
  }
}

TEST(QualityBarsTest, OneCalibrantTwentyPpmOffIsExcludedAndTheFitStaysTrue) {
  constexpr std::size_t kBad = 17;
  for (const TimeLawModel model : kModels) {
    for (const std::uint64_t seed : kSeeds) {
      AcquisitionSpec spec;
      spec.model = model;
      spec.seed = seed;
      Acquisition acquisition = MakeAcquisition(spec);
      acquisition.peakRaws[acquisition.ownPeak[kBad]] =
          TrueTime(model, acquisition.referenceMasses[kBad] * (1.0 + 20.0 * kPpm));
      const CalibrationRun run = Calibrate(model, acquisition);
      EXPECT_TRUE(run.result.matches[kBad].Matched()) << Describe(model, seed);
      EXPECT_FALSE(Used(run.result, kBad)) << Describe(model, seed);
      const double oracle = PlainFitRms(model, acquisition, kBad);
      EXPECT_LE(RmsAgainstTruthPpm(model, run.constants), kRmsRatio * oracle)
          << Describe(model, seed);
      // The bar tells the faults apart: the plain fit with the bad calibrant fails it.
      EXPECT_GT(PlainFitRms(model, acquisition), kRmsRatio * oracle) << Describe(model, seed);
    }
  }
}

TEST(QualityBarsTest, AWrongIsotopePeakIsExcludedOrNeverMatched) {
  struct TestCase {
    std::size_t calibrant;  // whose monoisotopic peak is replaced by its first isotope
    const char* why;
  };
  const TestCase kCases[] = {
      // At 800 Da the isotope is 1250 ppm away: outside even the starting window.
      {7, "isotope beyond the starting window"},
      // At 2700 Da it is 370 ppm away: inside the starting window, off the common offset.
      {27, "isotope inside the starting window"},
  };
  for (const TestCase& test : kCases) {
    for (const TimeLawModel model : kModels) {
      for (const std::uint64_t seed : kSeeds) {
        AcquisitionSpec spec;
        spec.model = model;
        spec.seed = seed;
        Acquisition acquisition = MakeAcquisition(spec);
        const double mass = acquisition.referenceMasses[test.calibrant];
        acquisition.peakRaws[acquisition.ownPeak[test.calibrant]] =
            TrueTime(model, mass + kIsotopeSpacing);
        const CalibrationRun run = Calibrate(model, acquisition);
        EXPECT_FALSE(Used(run.result, test.calibrant)) << test.why << ", " << Describe(model, seed);
        EXPECT_LE(RmsAgainstTruthPpm(model, run.constants),
                  kRmsRatio * PlainFitRms(model, acquisition, test.calibrant))
            << test.why << ", " << Describe(model, seed);
      }
    }
  }
}

TEST(QualityBarsTest, IsotopePeaksBesideTheirMonoisotopicPeaksAreNeverTaken) {
  for (const TimeLawModel model : kModels) {
    for (const std::uint64_t seed : kSeeds) {
      AcquisitionSpec spec;
      spec.model = model;
      spec.seed = seed;
      Acquisition acquisition = MakeAcquisition(spec);
      for (const double mass : acquisition.referenceMasses) {
        acquisition.peakRaws.push_back(TrueTime(model, mass + kIsotopeSpacing));
      }
      const CalibrationRun run = Calibrate(model, acquisition);
      for (std::size_t i = 0; i < acquisition.referenceMasses.size(); ++i) {
        EXPECT_EQ(run.result.matches[i].peak, acquisition.ownPeak[i])
            << Describe(model, seed) << ", calibrant " << i;
      }
    }
  }
}

TEST(QualityBarsTest, ThousandUnrelatedPeaksStealNoMatchFromStartingConstantsFarOff) {
  for (const TimeLawModel model : kModels) {
    for (const std::uint64_t seed : kSeeds) {
      AcquisitionSpec spec;
      spec.model = model;
      spec.seed = seed;
      spec.unrelatedPeaks = 1000;
      const Acquisition acquisition = MakeAcquisition(spec);
      const CalibrationRun run = Calibrate(model, acquisition);
      for (std::size_t i = 0; i < acquisition.referenceMasses.size(); ++i) {
        EXPECT_EQ(run.result.matches[i].peak, acquisition.ownPeak[i])
            << Describe(model, seed) << ", calibrant " << i;
      }
      EXPECT_LE(RmsAgainstTruthPpm(model, run.constants),
                kRmsRatio * PlainFitRms(model, acquisition))
          << Describe(model, seed);
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
