// A seeded synthetic LC-MS run with a known drift.
#include "SyntheticRun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace Tavix::Host::Testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPerMillion = 1e-6;
/// The analytes' m/z range, about that of the lock masses.
constexpr double kLowestMz = 100.0;
constexpr double kHighestMz = 2200.0;
/// Analytes are kept this far from every lock mass and its isotope peak, so that their truth is
/// unambiguous.
constexpr double kAnalyteClearancePpm = 100.0;
/// The ESI tuning-mix ions (examples/esi-tuning-mix-calibrants.csv), eight of them.
constexpr double kLockMz[] = {118.08625505,   322.048122758,  622.028960711,  922.009798664,
                              1221.990636617, 1521.971474570, 1821.952312523, 2121.933150476};
/// Per lock mass, the share of spectra it is missing from.
constexpr double kMissingProbability[] = {0.30, 0.05, 0.10, 0.20, 0.05, 0.15, 0.10, 0.25};
/// Intensity of a lock mass's 13C peak relative to its own.
constexpr double kIsotopeRatio = 0.3;

/// Samples from mt19937_64 made into numbers the same on every standard library (the
/// distributions of <random> are not specified to the bit).
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : m_engine(seed) {}
  double Uniform() {  // [0, 1)
    return static_cast<double>(m_engine() >> 11) * (1.0 / 9007199254740992.0);
  }
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
  double Normal() {  // Box-Muller
    const double u = 1.0 - Uniform();
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * v);
  }

 private:
  std::mt19937_64 m_engine;
};

bool NearLock(double mz) {
  for (const double lock : kLockMz) {
    for (const double peak : {lock, lock + kCarbon13SpacingDa}) {
      if (std::fabs(mz - peak) <= peak * kAnalyteClearancePpm * kPerMillion) return true;
    }
  }
  return false;
}

/// Sorts a spectrum's peaks by measured m/z, keeping the columns together.
void SortPeaks(SyntheticSpectrum& spectrum) {
  std::vector<std::size_t> order(spectrum.mz.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return spectrum.mz[a] < spectrum.mz[b]; });
  auto permute = [&order](std::vector<double>& column) {
    std::vector<double> sorted;
    sorted.reserve(column.size());
    for (const std::size_t i : order) sorted.push_back(column[i]);
    column.swap(sorted);
  };
  permute(spectrum.mz);
  permute(spectrum.intensity);
  permute(spectrum.trueMz);
}

}  // namespace

double SyntheticRun::DriftPpm(double rtSeconds, double trueMz) const {
  // Offset, slope and curvature in m/z each wander smoothly over the hour.
  const double phase = 2.0 * kPi * rtSeconds / 3600.0;
  // The offset also follows the room's air conditioning, a cycle of (by default) 12 minutes.
  const double cooling = hvacPpm * std::sin(2.0 * kPi * rtSeconds / hvacPeriodSeconds);
  const double offset = 4.0 + 3.0 * std::sin(0.8 * phase + 0.3) + cooling;
  const double slope = 1.5 * std::cos(0.6 * phase);
  const double curvature = 0.8 * std::sin(0.5 * phase + 1.0);
  const double x = (trueMz - 1100.0) / 1000.0;
  return driftScale * (offset + slope * x + curvature * x * x);
}

SyntheticRun MakeSyntheticRun(const SyntheticRunSettings& settings) {
  SyntheticRun run;
  run.driftScale = settings.driftScale;
  run.hvacPpm = settings.hvacPpm;
  run.hvacPeriodSeconds = settings.hvacPeriodSeconds;
  for (std::size_t i = 0; i < std::size(kLockMz); ++i) {
    run.locks.push_back(LockMass{"lock " + std::to_string(i + 1), kLockMz[i], 1});
  }
  Draws draws(settings.seed);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double cycle = settings.durationSeconds / static_cast<double>(settings.ms1Spectra);
  auto measured = [&run](double rt, double mz) {
    return mz * (1.0 + run.DriftPpm(rt, mz) * kPerMillion);
  };
  auto analyteMz = [&draws] {
    double mz = 0.0;
    do {
      mz = draws.Uniform(kLowestMz, kHighestMz);
    } while (NearLock(mz));
    return mz;
  };
  for (std::size_t s = 0; s < settings.ms1Spectra; ++s) {
    SyntheticSpectrum spectrum;
    spectrum.rtSeconds = (static_cast<double>(s) + 0.5) * cycle;
    const double rt = spectrum.rtSeconds;
    const bool sparse = draws.Uniform() < settings.sparseSpectrumProbability;
    std::size_t kept = 0;
    for (std::size_t lock = 0; lock < std::size(kLockMz); ++lock) {
      const bool missing = draws.Uniform() < kMissingProbability[lock];
      const double noise = draws.Normal() * settings.lockNoisePpm;
      const bool interfered = draws.Uniform() < settings.interferenceProbability;
      const double sign = draws.Uniform() < 0.5 ? -1.0 : 1.0;
      const double shift = interfered ? sign * draws.Uniform(settings.interferenceLowPpm,
                                                             settings.interferenceHighPpm)
                                      : 0.0;
      if (missing || (sparse && kept >= 2)) continue;
      ++kept;
      const double mz = kLockMz[lock];
      const double observed = measured(rt, mz) * (1.0 + (noise + shift) * kPerMillion);
      spectrum.mz.push_back(observed);
      spectrum.intensity.push_back(1e5);
      spectrum.trueMz.push_back(nan);
      spectrum.mz.push_back(measured(rt, mz + kCarbon13SpacingDa));
      spectrum.intensity.push_back(1e5 * kIsotopeRatio);
      spectrum.trueMz.push_back(nan);
    }
    for (std::size_t a = 0; a < settings.analytesPerSpectrum; ++a) {
      const double mz = analyteMz();
      spectrum.mz.push_back(measured(rt, mz));
      spectrum.intensity.push_back(draws.Uniform(1e3, 1e5));
      spectrum.trueMz.push_back(mz);
    }
    SortPeaks(spectrum);
    const std::size_t parent = run.spectra.size();
    run.spectra.push_back(spectrum);
    // MS2 spectra need an analyte of their parent for a precursor.
    const std::size_t ms2Count = settings.analytesPerSpectrum > 0 ? settings.ms2PerMs1 : 0;
    for (std::size_t m = 0; m < ms2Count; ++m) {
      SyntheticSpectrum ms2;
      ms2.msLevel = 2;
      ms2.parent = parent;
      ms2.rtSeconds =
          rt + cycle * static_cast<double>(m + 1) / static_cast<double>(settings.ms2PerMs1 + 1);
      // The precursor is one of the parent's analytes, as the parent scan measured it.
      std::size_t pick = 0;
      do {
        pick = static_cast<std::size_t>(draws.Uniform() * static_cast<double>(spectrum.mz.size()));
      } while (std::isnan(spectrum.trueMz[pick]));
      ms2.precursorMz = spectrum.mz[pick];
      ms2.precursorTrueMz = spectrum.trueMz[pick];
      for (std::size_t f = 0; f < settings.fragmentsPerMs2; ++f) {
        const double mz = draws.Uniform(kLowestMz, ms2.precursorTrueMz);
        ms2.mz.push_back(measured(ms2.rtSeconds, mz));
        ms2.intensity.push_back(draws.Uniform(1e2, 1e4));
        ms2.trueMz.push_back(mz);
      }
      SortPeaks(ms2);
      run.spectra.push_back(ms2);
    }
  }
  return run;
}

double AnalyteRmsPpm(const SyntheticRun& run, const std::vector<std::vector<double>>& corrected,
                     int msLevel) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t s = 0; s < run.spectra.size(); ++s) {
    const SyntheticSpectrum& spectrum = run.spectra[s];
    if (spectrum.msLevel != msLevel) continue;
    for (std::size_t i = 0; i < spectrum.mz.size(); ++i) {
      if (std::isnan(spectrum.trueMz[i])) continue;
      const double error =
          (corrected[s][i] - spectrum.trueMz[i]) / spectrum.trueMz[i] / kPerMillion;
      sum += error * error;
      ++count;
    }
  }
  return count > 0 ? std::sqrt(sum / static_cast<double>(count))
                   : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace Tavix::Host::Testing
