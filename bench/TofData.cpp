// Generation of the benchmarks' calibration points.
#include "bench/TofData.h"

#include <random>

namespace Tavix::Bench {
namespace {

/// The calibrated m/z range: from below the lightest to above the heaviest ion of a common
/// positive-mode tuning mix (118 to 2722 Da).
constexpr double kLowestMass = 100.0;
constexpr double kHighestMass = 3000.0;
/// Spread of the simulated mass error: a good time-of-flight calibration is within a few ppm.
constexpr double kMassErrorSpreadPpm = 2.0;
constexpr double kPartsPerMillion = 1.0e6;
/// Any fixed value: it makes the points reproducible.
constexpr std::uint64_t kPointSeed = 20261222;

}  // namespace

CalibrationPoints MakeTof1Points(const Tof1Constants& constants, std::size_t count) {
  std::mt19937_64 generator(kPointSeed);
  std::normal_distribution<double> errorPpm(0.0, kMassErrorSpreadPpm);
  CalibrationPoints points;
  points.raw.reserve(count);
  points.referenceMasses.reserve(count);
  const double step =
      count > 1 ? (kHighestMass - kLowestMass) / static_cast<double>(count - 1) : 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double reference = kLowestMass + step * static_cast<double>(i);
    const double measured = reference * (1.0 + errorPpm(generator) / kPartsPerMillion);
    points.referenceMasses.push_back(reference);
    points.raw.push_back(Tof1FlightTime(constants, measured));
  }
  return points;
}

}  // namespace Tavix::Bench
