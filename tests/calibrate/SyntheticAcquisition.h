// Seeded synthetic calibration acquisitions for the calibrate tests: calibrant masses, the peaks
// a TOF instrument with known constants would record for them (with noise), and unrelated peaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "host/fit/TimeLaw.h"

namespace Tavix::Host::Testing {

/// Constants of a plausible reflectron instrument (c1 in ns, then ns/Da^((j-1)/2)).
extern const std::vector<double> kTrueTof1Constants;
extern const std::vector<double> kTrueTof2Constants;
const std::vector<double>& TrueConstants(TimeLawModel model);

/// Mass range of the synthetic calibrants and of the truth comparison, Da.
inline constexpr double kLowestCalibrantMass = 100.0;
inline constexpr double kHighestCalibrantMass = 3000.0;

/// A calibrant whose peak is planted this many ppm of m/z off.
struct PlantedOutlier {
  std::size_t calibrant;
  double ppm;
};

struct AcquisitionSpec {
  TimeLawModel model = TimeLawModel::kTOF2;
  std::size_t calibrants = 30;  // evenly spread over [kLowestCalibrantMass, kHighestCalibrantMass]
  double noisePpm = 1.0;        // standard deviation of each peak's m/z error
  std::size_t unrelatedPeaks = 0;
  std::uint64_t seed = 1;
  std::vector<PlantedOutlier> outliers;  // peaks moved off their m/z
  bool isotopePeaks = false;             // every calibrant's 13C peak too, 1.00336 Da above
  double missingShare = 0.0;             // this share of the calibrants (drawn) has no peak
};

inline constexpr std::size_t kNoOwnPeak = std::numeric_limits<std::size_t>::max();

struct Acquisition {
  std::vector<double> referenceMasses;  // per calibrant
  std::vector<double> peakRaws;         // flight times, ns, in no particular order
  std::vector<std::size_t> ownPeak;     // per calibrant: index of its peak, kNoOwnPeak if missing
  std::vector<bool> good;               // per calibrant: its own peak is there and not moved
};

/// Calibrant i has m_i = low + i (high - low) / (n - 1); its peak flies t(m_i (1 + noise ε_i)),
/// ε_i Gaussian, moved by a planted outlier's ppm; missing calibrants (drawn) have none, and with
/// isotopePeaks each present calibrant also shows its 13C peak at m_i + 1.00336 (its own noise).
/// Unrelated peaks fly at uniformly drawn times over the calibrants' range, except within
/// kUnresolvedPpm of a calibrant's peak: an instrument of resolving power 50,000 shows two peaks
/// that close as one. All peaks are then shuffled.
Acquisition MakeAcquisition(const AcquisitionSpec& spec);

/// m/z closer than this (relative, ppm) are one peak at resolving power 50,000.
inline constexpr double kUnresolvedPpm = 20.0;

/// The flight time of `mass` under the true law of `model`.
double TrueTime(TimeLawModel model, double mass);

/// RMS over 200 m/z evenly spread over the calibrant range of the ppm error of `constants`
/// against the true law: for each m, the m/z that `constants` give to the true flight time of m
/// (by long-double bisection, independent of the host and module).
double RmsAgainstTruthPpm(TimeLawModel model, const std::vector<double>& constants);

/// 13C − 12C, Da.
inline constexpr double kSyntheticIsotopeSpacing = 1.00336;

/// The best fit there is on an acquisition: the weighted least squares (residuals in ppm of m/z,
/// as the noise is) of the good calibrants' own peaks only; its RMS against the truth.
double BestFitRmsPpm(TimeLawModel model, const Acquisition& acquisition);

/// Seeded draws, the same on every platform: std::mt19937_64 is fixed by the standard, and the
/// normal draws are Box-Muller over its 53-bit uniforms (the standard's distributions are not).
class SeededDraws {
 public:
  explicit SeededDraws(std::uint64_t seed) : m_engine(seed) {}
  double Uniform();  // in [0, 1)
  double Normal();   // standard normal

 private:
  std::mt19937_64 m_engine;
};

}  // namespace Tavix::Host::Testing
