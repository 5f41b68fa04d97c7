// Shared pieces of the calibrate tests: the module's components, and points made from a law.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/calibrate/FittedChain.h"
#include "host/components/ComponentModules.h"
#include "host/fit/TimeLaw.h"
#include "host/report/PointsFile.h"

namespace Tavix::Host::Testing {

/// The components of the built modules, loaded once per test process.
const CalibrationComponents& TestComponents();

/// The folder of the built modules.
std::string TestModuleFolder();

/// What an in-process run of the program gave.
struct HostRun {
  int code = -1;
  std::string out;
  std::string err;
};

/// RunHost with `arguments` (without the program name) and --module-dir of the built modules.
HostRun RunInProcess(std::vector<std::string> arguments);

/// Calibration points (raw, reference) for `raws` and `masses` taken pairwise.
std::vector<CalibrationPoint> PointsOf(const std::vector<double>& raws,
                                       const std::vector<double>& masses);

/// Each calibrant of a seeded synthetic acquisition of `count` calibrants with its own peak, the
/// ones named in `offsetsPpm` (index, ppm) moved by that many ppm of m/z.
std::vector<CalibrationPoint> AcquisitionPoints(
    TimeLawModel model, std::size_t count,
    const std::vector<std::pair<std::size_t, double>>& offsetsPpm, std::uint64_t seed);

/// Peaks that test every tie and edge of matching and of the vote, made under the calibration
/// `start`: the calibrants' own peaks at a common offset and a second full set at another (the
/// vote's bins tie in calibrants), flight times that occur twice, calibrants close enough to
/// share peaks, peaks at equal offsets on both sides of a calibrant, peaks exactly on the edges
/// of the search windows of ±windowPpm and of the ranges of ±sortHalfWidthPpm and one step
/// beyond them, and uniformly drawn unrelated peaks; shuffled (seeded).
struct TrickyPeaks {
  std::vector<double> referenceMasses;
  std::vector<double> raws;
};
TrickyPeaks MakeTrickyPeaks(CalibrationUnderFit& start, double windowPpm, double sortHalfWidthPpm);

/// The fields of calibrate's JSON object, in the order it writes them.
const std::vector<std::string>& CalibrateJsonFieldOrder();

/// A peaks file ("raw" then one flight time per line, shortest round-trip form) of `raws`.
std::string PeaksFileText(const std::vector<double>& raws);

}  // namespace Tavix::Host::Testing
