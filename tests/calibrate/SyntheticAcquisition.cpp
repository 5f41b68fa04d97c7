// Seeded synthetic calibration acquisitions for the calibrate tests.
#include "calibrate/SyntheticAcquisition.h"

#include <algorithm>
#include <cmath>

#include "host/ReferenceCalibration.h"
#include "host/fit/WeightedLawFit.h"

namespace Tavix::Host::Testing {
namespace {

constexpr double kPpm = 1e-6;
constexpr double kTwoPi = 6.283185307179586;
/// 2^-53: turns the top 53 bits of a draw into a double in [0, 1).
constexpr double kUnitOf53Bits = 1.0 / 9007199254740992.0;
// A draw has 64 bits and a double holds 53 exactly, so the lowest 11 go.
constexpr int kDroppedBits = 11;
// Must stay above 1, since the grid step divides by this count less one.
constexpr std::size_t kTruthGridPoints = 200;

}  // namespace

const std::vector<double> kTrueTof1Constants = {100.0, 1500.0, 0.02};
const std::vector<double> kTrueTof2Constants = {100.0, 1500.0, 0.02, 1.0e-4, -2.0e-7};

const std::vector<double>& TrueConstants(TimeLawModel model) {
  return model == TimeLawModel::kTOF1 ? kTrueTof1Constants : kTrueTof2Constants;
}

// The largest result is 1 - 2^-53, so truncating Uniform() * n gives an index below n, which the
// index draws in MakeAcquisition rely on.
double SeededDraws::Uniform() {
  return static_cast<double>(m_engine() >> kDroppedBits) * kUnitOf53Bits;
}

// Box-Muller's second value is dropped, so each call takes exactly two uniforms and keeps no state
// between calls.
double SeededDraws::Normal() {
  const double u1 = 1.0 - Uniform();  // (0, 1]: the logarithm stays finite
  const double u2 = Uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
}

double TrueTime(TimeLawModel model, double mass) {
  return static_cast<double>(ReferenceTime(TrueConstants(model), mass));
}

// One engine feeds the noise, the missing calibrants, the isotope noise, the unrelated peaks and
// the shuffle, in that order. An added or moved draw changes everything drawn after it for the
// same seed.
Acquisition MakeAcquisition(const AcquisitionSpec& spec) {
  SeededDraws draws(spec.seed);
  Acquisition acquisition;
  // With 30 calibrants the step is 2900 / 29 = 100 Da, giving 100, 200, ... 3000; a single
  // calibrant sits at the lowest mass.
  const double step = spec.calibrants > 1 ? (kHighestCalibrantMass - kLowestCalibrantMass) /
                                                static_cast<double>(spec.calibrants - 1)
                                          : 0.0;
  std::vector<double> calibrantPeaks;
  for (std::size_t i = 0; i < spec.calibrants; ++i) {
    const double mass = kLowestCalibrantMass + static_cast<double>(i) * step;
    acquisition.referenceMasses.push_back(mass);
    const double observed = mass * (1.0 + spec.noisePpm * kPpm * draws.Normal());
    calibrantPeaks.push_back(TrueTime(spec.model, observed));
  }
  acquisition.good.assign(spec.calibrants, true);
  for (const PlantedOutlier& outlier : spec.outliers) {
    const double mass = acquisition.referenceMasses[outlier.calibrant];
    // Computed from the reference mass, so the planted error replaces the noise instead of adding
    // to it. The noise draw is already spent, so the other peaks stay the same.
    calibrantPeaks[outlier.calibrant] = TrueTime(spec.model, mass * (1.0 + outlier.ppm * kPpm));
    acquisition.good[outlier.calibrant] = false;
  }
  // Missing calibrants: drawn after the noise, so that the others keep their peaks.
  std::vector<bool> missing(spec.calibrants, false);
  const auto missingCount = static_cast<std::size_t>(
      std::lround(spec.missingShare * static_cast<double>(spec.calibrants)));
  // A calibrant drawn twice counts once, so exactly missingCount are marked. This needs a
  // missingShare of at most 1, or the loop never ends.
  for (std::size_t chosen = 0; chosen < missingCount;) {
    const auto i = static_cast<std::size_t>(draws.Uniform() * static_cast<double>(spec.calibrants));
    if (missing[i]) continue;
    missing[i] = true;
    acquisition.good[i] = false;
    ++chosen;
  }
  std::vector<double> isotopes;
  if (spec.isotopePeaks) {
    for (std::size_t i = 0; i < spec.calibrants; ++i) {
      const double mass = acquisition.referenceMasses[i] + kSyntheticIsotopeSpacing;
      isotopes.push_back(
          TrueTime(spec.model, mass * (1.0 + spec.noisePpm * kPpm * draws.Normal())));
    }
  }
  // The search below needs sorted times, while calibrantPeaks must stay in calibrant order because
  // its index identifies the calibrant. Peaks of missing calibrants are included, so no unrelated
  // peak takes their place.
  std::vector<double> sortedPeaks = calibrantPeaks;
  std::sort(sortedPeaks.begin(), sortedPeaks.end());
  const double low = TrueTime(spec.model, kLowestCalibrantMass);
  const double high = TrueTime(spec.model, kHighestCalibrantMass);
  // Flight time spreads as half the m/z spread (m grows as t^2).
  const double unresolvedTime = kUnresolvedPpm * kPpm / 2.0;
  std::vector<double> peaks = calibrantPeaks;
  while (peaks.size() < spec.calibrants + spec.unrelatedPeaks) {
    const double time = low + (high - low) * draws.Uniform();
    // Finds the first calibrant peak at or above the window's lower edge; if that one is past the
    // upper edge, none is inside. At 50000 ns the window is 49999.5 to 50000.5.
    const auto near =
        std::lower_bound(sortedPeaks.begin(), sortedPeaks.end(), time * (1.0 - unresolvedTime));
    if (near != sortedPeaks.end() && *near <= time * (1.0 + unresolvedTime)) continue;
    peaks.push_back(time);
  }
  // Appended last, so indices below spec.calibrants still mean calibrants in `origin`.
  peaks.insert(peaks.end(), isotopes.begin(), isotopes.end());
  // Shuffle by a seeded Fisher-Yates, remembering where each calibrant's peak went.
  std::vector<std::size_t> origin(peaks.size());
  for (std::size_t i = 0; i < origin.size(); ++i) origin[i] = i;
  for (std::size_t i = peaks.size(); i > 1; --i) {
    const auto j = static_cast<std::size_t>(draws.Uniform() * static_cast<double>(i));
    std::swap(peaks[i - 1], peaks[j]);
    std::swap(origin[i - 1], origin[j]);
  }
  acquisition.ownPeak.assign(spec.calibrants, kNoOwnPeak);
  // Inverts the shuffle: with two calibrants and origin {2, 0, 1}, ownPeak becomes {1, 2}.
  for (std::size_t position = 0; position < origin.size(); ++position) {
    if (origin[position] < spec.calibrants) acquisition.ownPeak[origin[position]] = position;
  }
  // The missing calibrants' peaks leave the list; the others' places are renumbered.
  if (missingCount > 0) {
    std::vector<double> kept;
    // Continuing that example with calibrant 0 missing, position 1 goes, newPlace is {0, none, 1}
    // and ownPeak becomes {none, 1}.
    std::vector<std::size_t> newPlace(peaks.size(), kNoOwnPeak);
    for (std::size_t position = 0; position < peaks.size(); ++position) {
      const bool gone = origin[position] < spec.calibrants && missing[origin[position]];
      if (gone) continue;
      newPlace[position] = kept.size();
      kept.push_back(peaks[position]);
    }
    for (std::size_t i = 0; i < spec.calibrants; ++i) {
      acquisition.ownPeak[i] = missing[i] ? kNoOwnPeak : newPlace[acquisition.ownPeak[i]];
    }
    peaks = std::move(kept);
  }
  acquisition.peakRaws = peaks;
  return acquisition;
}

double RmsAgainstTruthPpm(TimeLawModel model, const std::vector<double>& constants) {
  double sum = 0.0;
  for (std::size_t i = 0; i < kTruthGridPoints; ++i) {
    const double mass = kLowestCalibrantMass + (kHighestCalibrantMass - kLowestCalibrantMass) *
                                                   static_cast<double>(i) /
                                                   static_cast<double>(kTruthGridPoints - 1);
    const long double calibrated =
        ReferenceMass(constants, ReferenceTime(TrueConstants(model), mass));
    // Subtracted in long double, so that small ppm errors are not lost to rounding before the
    // cast.
    const double error = static_cast<double>((calibrated - mass) / mass) / kPpm;
    sum += error * error;
  }
  return std::sqrt(sum / static_cast<double>(kTruthGridPoints));
}

double BestFitRmsPpm(TimeLawModel model, const Acquisition& acquisition) {
  std::vector<double> raws;
  std::vector<double> masses;
  for (std::size_t i = 0; i < acquisition.referenceMasses.size(); ++i) {
    // Also keeps kNoOwnPeak from being used as an index below, since missing calibrants are never
    // good.
    if (!acquisition.good[i]) continue;
    raws.push_back(acquisition.peakRaws[acquisition.ownPeak[i]]);
    masses.push_back(acquisition.referenceMasses[i]);
  }
  // The row scales come from the true constants, so the weights do not depend on any fitted law.
  const WeightedLawFit fit(model, raws, masses, PpmRowScales(model, TrueConstants(model), masses));
  return RmsAgainstTruthPpm(model, fit.Constants());
}

}  // namespace Tavix::Host::Testing
