// Seeded synthetic calibration acquisitions for the calibrate tests.
#include "calibrate/SyntheticAcquisition.h"

#include <algorithm>
#include <cmath>

#include "host/ReferenceCalibration.h"

namespace Tavix::Host::Testing {
namespace {

// Builds reproducible test data from known constants and measures how far fitted constants stray
// from them. MakeAcquisition turns masses into noisy flight times, adds unrelated peaks and
// shuffles them, keeping track of each calibrant's peak. All its randomness comes from one
// SeededDraws stream, so changing the number or order of draws changes the data of a given seed.
// RmsAgainstTruthPpm uses the same true law in the opposite direction.
constexpr double kPpm = 1e-6;
constexpr double kTwoPi = 6.283185307179586;
/// 2^-53: turns the top 53 bits of a draw into a double in [0, 1).
constexpr double kUnitOf53Bits = 1.0 / 9007199254740992.0;
constexpr int kDroppedBits = 11;
constexpr std::size_t kTruthGridPoints = 200;

}  // namespace

const std::vector<double> kTrueTof1Constants = {100.0, 1500.0, 0.02};
const std::vector<double> kTrueTof2Constants = {100.0, 1500.0, 0.02, 1.0e-4, -2.0e-7};

const std::vector<double>& TrueConstants(TimeLawModel model) {
  return model == TimeLawModel::kTOF1 ? kTrueTof1Constants : kTrueTof2Constants;
}

double SeededDraws::Uniform() {
  // The largest draw gives (2^53 - 1) / 2^53, still below 1; the shuffle needs that to keep its
  // index in range.
  return static_cast<double>(m_engine() >> kDroppedBits) * kUnitOf53Bits;
}

double SeededDraws::Normal() {
  const double u1 = 1.0 - Uniform();  // (0, 1]: the logarithm stays finite
  // Drawn in a statement of its own, so that the order of the two draws is fixed; within one
  // expression the compiler could choose it.
  const double u2 = Uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
}

double TrueTime(TimeLawModel model, double mass) {
  return static_cast<double>(ReferenceTime(TrueConstants(model), mass));
}

Acquisition MakeAcquisition(const AcquisitionSpec& spec) {
  SeededDraws draws(spec.seed);
  Acquisition acquisition;
  // A single calibrant would divide by zero, and none would wrap the unsigned subtraction; both
  // take a step of 0. Thirty give 2900 / 29 = 100 Da.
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
  // The search below needs sorted times, while calibrantPeaks must stay in calibrant order.
  std::vector<double> sortedPeaks = calibrantPeaks;
  std::sort(sortedPeaks.begin(), sortedPeaks.end());
  const double low = TrueTime(spec.model, kLowestCalibrantMass);
  const double high = TrueTime(spec.model, kHighestCalibrantMass);
  // Flight time spreads as half the m/z spread (m grows as t^2).
  const double unresolvedTime = kUnresolvedPpm * kPpm / 2.0;
  // Calibrant peaks come first, so an original index below spec.calibrants marks a calibrant's
  // peak after the shuffle.
  std::vector<double> peaks = calibrantPeaks;
  while (peaks.size() < spec.calibrants + spec.unrelatedPeaks) {
    const double time = low + (high - low) * draws.Uniform();
    const auto near =
        std::lower_bound(sortedPeaks.begin(), sortedPeaks.end(), time * (1.0 - unresolvedTime));
    // Near a time of 50000 ns the band is 0.5 ns to either side. A draw inside it is repeated, so
    // the requested number of peaks is still reached.
    if (near != sortedPeaks.end() && *near <= time * (1.0 + unresolvedTime)) continue;
    peaks.push_back(time);
  }
  // Shuffle by a seeded Fisher-Yates, remembering where each calibrant's peak went.
  std::vector<std::size_t> origin(peaks.size());
  for (std::size_t i = 0; i < origin.size(); ++i) origin[i] = i;
  for (std::size_t i = peaks.size(); i > 1; --i) {
    const auto j = static_cast<std::size_t>(draws.Uniform() * static_cast<double>(i));
    std::swap(peaks[i - 1], peaks[j]);
    // Both arrays get the same swap, so origin[p] still names the original index of peaks[p].
    std::swap(origin[i - 1], origin[j]);
  }
  acquisition.peakRaws = peaks;
  acquisition.ownPeak.assign(spec.calibrants, kNoOwnPeak);
  for (std::size_t position = 0; position < origin.size(); ++position) {
    if (origin[position] < spec.calibrants) acquisition.ownPeak[origin[position]] = position;
  }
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
    // The difference is taken in long double before narrowing: 1000.002 for a mass of 1000 gives 2
    // ppm.
    const double error = static_cast<double>((calibrated - mass) / mass) / kPpm;
    sum += error * error;
  }
  return std::sqrt(sum / static_cast<double>(kTruthGridPoints));
}

}  // namespace Tavix::Host::Testing
