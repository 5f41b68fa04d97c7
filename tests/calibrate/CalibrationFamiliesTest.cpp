// Families of seeded synthetic acquisitions with known truth, over many seeds: calibrate is never
// silently wrong (a law far from the truth with no gate fired), and where a right law can be
// found its error is close to the best fit's. TAVIX_FAMILY_SEEDS="FIRST COUNT" runs other seeds
// (bench/calibrate-families.sh sweeps many); TAVIX_FAMILY_RUNS=1 prints every run's outcome, the
// gates of a refused one, and its error against the truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calibrate/CalibrateTestSupport.h"
#include "calibrate/SyntheticAcquisition.h"
#include "host/calibrate/CalibrateRun.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::Acquisition;
using Testing::AcquisitionSpec;
using Testing::SeededDraws;

constexpr double kPpm = 1e-6;
/// A result is silently wrong when no gate fired and its law lies beyond this many times the
/// best fit's RMS error against the truth, plus kSlackPpm.
constexpr double kWrongFactor = 2.0;
constexpr double kSlackPpm = 0.3;
/// The median of a family's error over the best fit's, where a right law can be found.
constexpr double kMedianRatioAtTen = 1.3;
constexpr double kMedianRatioAtThirty = 1.05;
constexpr std::uint64_t kFirstSeed = 1;
constexpr std::size_t kSeedCount = 4;
/// A median is judged over at least this many calibrations given (the rest refused).
constexpr std::size_t kLeastForMedian = 3;
/// Every starting constant scaled by this much: m/z come out about twice as many ppm off.
constexpr double kDriftPpm = 200.0;
/// Planted outliers lie this many ppm off, either sign.
constexpr double kLeastOutlierPpm = 8.0;
constexpr double kMostOutlierPpm = 30.0;
constexpr std::size_t kUnrelatedPeaks = 3000;
constexpr double kMissingShare = 0.2;
/// The tof1-like start of a tof2 instrument: c4 = c5 = 0, c1 moved by this many ns.
constexpr double kMovedC1Ns = 3.0;
/// Scale drifts that put m/z 700 ppm low (inside the ±1000 ppm window), 1060 ppm low (just
/// beyond it) and 1100 ppm low (beyond, where only 13C peaks above 1 kDa fall inside).
constexpr double kInsideDriftPpm = 350.0;
constexpr double kJustBeyondDriftPpm = 530.0;
constexpr double kIsotopesOnlyDriftPpm = 550.0;
/// c2 this much low: every peak 5 % off.
constexpr double kFarC2Share = 0.05;

enum class Start { kDrift, kTof1Like, kInside700, kBeyond1060, kIsotopesOnly, kFivePercent };

struct Family {
  const char* name;
  Start start;
  std::size_t outliersLeast;  // planted outliers, drawn between these counts
  std::size_t outliersMost;
  bool lowMassOutlier;
  bool isotopes;
  std::size_t unrelated;
  double missing;
  bool calibratable;  // a right law is there to be found from this start
};

const Family kFamilies[] = {
    {"clean", Start::kDrift, 0, 0, false, false, 0, 0.0, true},
    {"outliers 2-5", Start::kDrift, 2, 5, false, false, 0, 0.0, true},
    {"low-mass outlier", Start::kDrift, 0, 0, true, false, 0, 0.0, true},
    {"13C peaks", Start::kDrift, 0, 0, false, true, 0, 0.0, true},
    {"3000 unrelated peaks", Start::kDrift, 0, 0, false, false, kUnrelatedPeaks, 0.0, true},
    {"20% missing", Start::kDrift, 0, 0, false, false, 0, kMissingShare, true},
    {"tof1-like start, c1 moved", Start::kTof1Like, 0, 0, false, false, kUnrelatedPeaks, 0.0, true},
    {"700 ppm off, 13C peaks", Start::kInside700, 0, 0, false, true, kUnrelatedPeaks, 0.0, true},
    {"1060 ppm off", Start::kBeyond1060, 0, 0, false, false, kUnrelatedPeaks, 0.0, false},
    {"1100 ppm off, 13C peaks", Start::kIsotopesOnly, 0, 0, false, true, kUnrelatedPeaks, 0.0,
     false},
    {"c2 5% off", Start::kFivePercent, 0, 0, false, false, kUnrelatedPeaks, 0.0, false},
};

std::vector<double> Scaled(const std::vector<double>& constants, double ppm) {
  std::vector<double> scaled = constants;
  for (double& constant : scaled) constant *= 1.0 + ppm * kPpm;
  return scaled;
}

std::vector<double> StartOf(TimeLawModel model, Start start) {
  const std::vector<double>& truth = Testing::TrueConstants(model);
  switch (start) {
    case Start::kDrift:
      return Scaled(truth, kDriftPpm);
    case Start::kTof1Like: {
      std::vector<double> constants = Scaled(truth, kDriftPpm);
      constants[0] += kMovedC1Ns;
      for (std::size_t j = ConstantCount(TimeLawModel::kTOF1); j < constants.size(); ++j) {
        constants[j] = 0.0;
      }
      return constants;
    }
    case Start::kInside700:
      return Scaled(truth, kInsideDriftPpm);
    case Start::kBeyond1060:
      return Scaled(truth, kJustBeyondDriftPpm);
    case Start::kIsotopesOnly:
      return Scaled(truth, kIsotopesOnlyDriftPpm);
    case Start::kFivePercent: {
      std::vector<double> constants = truth;
      constants[1] *= 1.0 - kFarC2Share;
      return constants;
    }
  }
  return truth;
}

AcquisitionSpec SpecOf(const Family& family, TimeLawModel model, std::size_t calibrants,
                       std::uint64_t seed) {
  AcquisitionSpec spec;
  spec.model = model;
  spec.calibrants = calibrants;
  spec.seed = seed;
  spec.isotopePeaks = family.isotopes;
  spec.unrelatedPeaks = family.unrelated;
  spec.missingShare = family.missing;
  // The faults are drawn from their own stream, so that the peaks stay those of the seed.
  SeededDraws draws(seed * 7919 + calibrants);
  const auto sign = [&draws] { return draws.Uniform() < 0.5 ? -1.0 : 1.0; };
  const auto size = [&draws] {
    return kLeastOutlierPpm + (kMostOutlierPpm - kLeastOutlierPpm) * draws.Uniform();
  };
  if (family.outliersMost > 0) {
    const std::size_t count =
        family.outliersLeast +
        static_cast<std::size_t>(
            draws.Uniform() * static_cast<double>(family.outliersMost - family.outliersLeast + 1));
    std::vector<bool> taken(calibrants, false);
    while (spec.outliers.size() < count) {
      const auto i = static_cast<std::size_t>(draws.Uniform() * static_cast<double>(calibrants));
      if (taken[i]) continue;
      taken[i] = true;
      spec.outliers.push_back(Testing::PlantedOutlier{i, sign() * size()});
    }
  }
  if (family.lowMassOutlier) {
    const auto i = static_cast<std::size_t>(draws.Uniform() * 2.0);  // the lowest or the next
    spec.outliers.push_back(Testing::PlantedOutlier{i, sign() * size()});
  }
  return spec;
}

/// Writes an acquisition for side-by-side runs of other tools (bench/peer-calibration.py):
/// FOLDER/<family>-<model>-n<N>-s<seed>/peaks.csv, calibrants.csv and case.txt (the model, the
/// starting and true constants, the good flags and the best fit's RMS error, one per line).
void Dump(const std::string& folder, const Family& family, TimeLawModel model,
          std::size_t calibrants, std::uint64_t seed, const Acquisition& acquisition,
          const std::vector<double>& start, double bestPpm) {
  std::string name = std::string(family.name) + "-" + ModelName(model) + "-n" +
                     std::to_string(calibrants) + "-s" + std::to_string(seed);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  }
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  std::filesystem::create_directories(path);
  std::ofstream peaks(path / "peaks.csv");
  peaks.precision(17);
  peaks << "raw\n";
  for (const double raw : acquisition.peakRaws) peaks << raw << "\n";
  std::ofstream table(path / "calibrants.csv");
  table.precision(17);
  table << "name,mz\n";
  for (std::size_t i = 0; i < acquisition.referenceMasses.size(); ++i) {
    table << "c" << i << "," << acquisition.referenceMasses[i] << "\n";
  }
  std::ofstream info(path / "case.txt");
  info.precision(17);
  const auto line = [&info](const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) info << (i > 0 ? "," : "") << values[i];
    info << "\n";
  };
  info << ModelName(model) << "\n";
  line(start);
  line(Testing::TrueConstants(model));
  for (std::size_t i = 0; i < acquisition.good.size(); ++i) info << (acquisition.good[i] ? 1 : 0);
  info << "\n" << bestPpm << "\n";
}

struct Outcome {
  bool refused = false;
  double rmsPpm = 0.0;
  double bestPpm = 0.0;
  std::string gates;  // the gates that refused, or the quality-gate error
};

Outcome Calibrate(const Family& family, TimeLawModel model, std::size_t calibrants,
                  std::uint64_t seed) {
  const Acquisition acquisition = MakeAcquisition(SpecOf(family, model, calibrants, seed));
  CalibrateRequest request;
  request.peaksPath = "peaks.csv";
  request.model = model;
  request.constants = StartOf(model, family.start);
  CollectedPeaks peaks;
  peaks.raws = acquisition.peakRaws;
  for (std::size_t i = 0; i < peaks.raws.size(); ++i) peaks.lines.Append(i + 2);
  std::vector<Calibrant> table;
  for (std::size_t i = 0; i < acquisition.referenceMasses.size(); ++i) {
    table.push_back(Calibrant{"c" + std::to_string(i), acquisition.referenceMasses[i], i + 2});
  }
  Outcome outcome;
  outcome.bestPpm = Testing::BestFitRmsPpm(model, acquisition);
  if (const char* folder = std::getenv("TAVIX_FAMILY_DUMP")) {
    Dump(folder, family, model, calibrants, seed, acquisition, request.constants, outcome.bestPpm);
  }
  try {
    const CalibrateResult result =
        RunCalibrate(request, std::move(peaks), table, "mix.csv", Testing::TestComponents());
    outcome.refused = !result.gates.empty();
    for (const std::string& gate : result.gates) {
      outcome.gates += (outcome.gates.empty() ? "" : " | ") + gate;
    }
    outcome.rmsPpm = Testing::RmsAgainstTruthPpm(model, result.fittedConstants);
  } catch (const QualityGateError& error) {
    outcome.refused = true;
    outcome.gates = error.what();
  }
  return outcome;
}

std::pair<std::uint64_t, std::size_t> Seeds() {
  const char* given = std::getenv("TAVIX_FAMILY_SEEDS");
  if (given == nullptr) return {kFirstSeed, kSeedCount};
  std::istringstream in(given);
  std::uint64_t first = kFirstSeed;
  std::size_t count = kSeedCount;
  in >> first >> count;
  return {first, count};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

TEST(CalibrationFamiliesTest, NoneIsSilentlyWrongAndTheRightOnesAreCloseToTheBestFit) {
  const auto [firstSeed, seedCount] = Seeds();
  for (const Family& family : kFamilies) {
    for (const TimeLawModel model : {TimeLawModel::kTOF1, TimeLawModel::kTOF2}) {
      for (const std::size_t calibrants : {std::size_t{10}, std::size_t{30}}) {
        std::vector<double> ratios;
        std::size_t refused = 0;
        for (std::uint64_t seed = firstSeed; seed < firstSeed + seedCount; ++seed) {
          const Outcome outcome = Calibrate(family, model, calibrants, seed);
          const std::string where = std::string(family.name) + ", " + ModelName(model) + ", " +
                                    std::to_string(calibrants) + " calibrants, seed " +
                                    std::to_string(seed);
          if (std::getenv("TAVIX_FAMILY_RUNS") != nullptr) {
            std::cout << "[ run ] " << where << ": "
                      << (outcome.refused ? "refused (" + outcome.gates + ")" : "given") << "; "
                      << outcome.rmsPpm << " ppm from the truth, best " << outcome.bestPpm << "\n";
          }
          if (outcome.refused) {
            ++refused;
            continue;
          }
          EXPECT_LE(outcome.rmsPpm, kWrongFactor * outcome.bestPpm + kSlackPpm)
              << where << ": silently wrong, " << outcome.rmsPpm << " ppm from the truth, best "
              << outcome.bestPpm;
          ratios.push_back(outcome.rmsPpm / outcome.bestPpm);
        }
        const std::string what = std::string(family.name) + ", " + ModelName(model) + ", " +
                                 std::to_string(calibrants) + " calibrants";
        const double median = ratios.empty() ? 0.0 : Median(ratios);
        std::cout << "[ family ] " << what << ": " << refused << " of " << seedCount
                  << " refused; median error / best " << median << "\n";
        if (family.calibratable && ratios.size() >= kLeastForMedian) {
          EXPECT_LE(median, calibrants == 10 ? kMedianRatioAtTen : kMedianRatioAtThirty) << what;
        }
      }
    }
  }
}

TEST(CalibrationFamiliesTest, SetsThatOnceCameOutSilentlyWrongOrNeedlesslyRefusedAreRight) {
  // Found over many seeds. Tof1, 10 calibrants: two outliers smeared by the correction over all
  // ten to a fit SD of 3.6 ppm (refused by the spread gate), and six calibrants agreeing to
  // 0.2 ppm by chance that made two good ones 2 ppm off look like outliers (now used). Tof1, 30
  // calibrants, the second lowest an outlier: it pushed the good lowest one out of the used set
  // and kept its place (refused while any extrapolation past the lowest was, silently wrong by
  // 1.5 ppm once the gate weighed the table's own leverage there; right since the two trade
  // places); and the lowest an outlier, excluded, the law extrapolated 100 Da down with the
  // certainty of a measurement (refused before the gate weighed the table's leverage).
  // At 10 calibrants with the two lowest missing the law is still extrapolated too far. A start
  // 5 % off gives no consensus and is refused.
  struct Case {
    const char* family;
    TimeLawModel model;
    std::size_t calibrants;
    std::uint64_t seed;
    bool refused;
  };
  const Case kCases[] = {
      {"outliers 2-5", TimeLawModel::kTOF1, 10, 217, true},
      {"20% missing", TimeLawModel::kTOF1, 10, 444, false},
      {"low-mass outlier", TimeLawModel::kTOF1, 30, 120, false},
      {"low-mass outlier", TimeLawModel::kTOF1, 30, 234, false},
      {"20% missing", TimeLawModel::kTOF1, 10, 234, true},
      // Matches of a 5 % start that no consensus backs, where a leave-one-out refit's law does
      // not rise from m = 0: refused, not an internal failure.
      {"c2 5% off", TimeLawModel::kTOF2, 30, 3124, true},
  };
  for (const Case& test : kCases) {
    const Family* family = nullptr;
    for (const Family& each : kFamilies) {
      if (std::string(each.name) == test.family) family = &each;
    }
    ASSERT_NE(family, nullptr) << test.family;
    const std::string where = std::string(test.family) + ", " + ModelName(test.model) + ", " +
                              std::to_string(test.calibrants) + " calibrants, seed " +
                              std::to_string(test.seed);
    const Outcome outcome = Calibrate(*family, test.model, test.calibrants, test.seed);
    EXPECT_EQ(outcome.refused, test.refused) << where << ": " << outcome.gates;
    if (!outcome.refused) {
      EXPECT_LE(outcome.rmsPpm, kWrongFactor * outcome.bestPpm + kSlackPpm) << where;
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
