// Shared pieces of the calibrate tests.
#include "calibrate/CalibrateTestSupport.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <utility>

#include "calibrate/SyntheticAcquisition.h"
#include "host/HostMain.h"
#include "host/calibrate/PeakMatching.h"
#include "support/ModulePaths.h"

namespace Tavix::Host::Testing {

// Gives the calibrate tests their loaded modules, in-process program runs and made-up data that is
// the same on every run. The folder that holds the utilities module serves both TestComponents and
// RunInProcess, so direct calls and whole runs load the same modules. MakeTrickyPeaks turns masses
// into flight times through the chain it is given, so that chain must already hold its starting
// constants; PeaksFileText then writes such times as a peaks file without losing a bit.
std::string TestModuleFolder() {
  return std::filesystem::path(Tavix::Testing::kUtilitiesModulePath).parent_path().string();
}

const CalibrationComponents& TestComponents() {
  // Loaded on the first call and kept until the program ends, so tests share one set and the
  // returned reference stays valid.
  static const CalibrationComponents components =
      CreateCalibrationComponents(LoadComponentModules(TestModuleFolder()));
  return components;
}

HostRun RunInProcess(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tavix-calib");
  arguments.push_back("--module-dir");
  arguments.push_back(TestModuleFolder());
  // Holds pointers into the strings of arguments, so it is filled after the last insertion;
  // growing that vector later could move the strings and leave the pointers dangling.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  const int code = RunHost(static_cast<int>(argv.size()), argv.data(), out, err);
  return HostRun{code, out.str(), err.str()};
}

std::vector<CalibrationPoint> PointsOf(const std::vector<double>& raws,
                                       const std::vector<double>& masses) {
  std::vector<CalibrationPoint> points;
  // Stops at the shorter list, so a surplus time or mass is dropped without a message. The third
  // field counts from 1.
  for (std::size_t i = 0; i < raws.size() && i < masses.size(); ++i) {
    points.push_back(CalibrationPoint{raws[i], masses[i], i + 1});
  }
  return points;
}

const std::vector<std::string>& CalibrateJsonFieldOrder() {
  // Compared as a whole with the parsed object's keys, so a field added to the JSON, moved or
  // renamed must change here too, at the same place.
  static const std::vector<std::string> fields = {"peaks",
                                                  "peakCount",
                                                  "calibrants",
                                                  "model",
                                                  "modelChoice",
                                                  "fit",
                                                  "fitChoice",
                                                  "startingConstants",
                                                  "constants",
                                                  "outlierRejection",
                                                  "matching",
                                                  "table",
                                                  "used",
                                                  "excluded",
                                                  "unmatched",
                                                  "ambiguous",
                                                  "before",
                                                  "after",
                                                  "leaveOneOutPpm",
                                                  "leaveOneOutEndsPpm",
                                                  "interiorBeforePpm",
                                                  "fitSpreadPpm",
                                                  "duplicates",
                                                  "nonPhysicalPeaks",
                                                  "refused",
                                                  "warnings",
                                                  "chain"};
  return fields;
}

std::vector<CalibrationPoint> AcquisitionPoints(
    TimeLawModel model, std::size_t count,
    const std::vector<std::pair<std::size_t, double>>& offsetsPpm, std::uint64_t seed) {
  constexpr double kPpm = 1e-6;
  AcquisitionSpec spec;
  spec.model = model;
  spec.calibrants = count;
  spec.seed = seed;
  const Acquisition acquisition = MakeAcquisition(spec);
  std::vector<double> raws;
  // ownPeak leads from a calibrant to its place among all peaks, so raws[i] lines up with
  // referenceMasses[i].
  for (std::size_t i = 0; i < count; ++i)
    raws.push_back(acquisition.peakRaws[acquisition.ownPeak[i]]);
  for (const auto& [index, ppm] : offsetsPpm) {
    // Replaces the drawn time instead of shifting it, so the point is off by the given ppm from
    // the true law alone: 20 ppm at mass 1000 gives the time of 1000.02. The index must be below
    // count; nothing checks it.
    raws[index] = TrueTime(model, acquisition.referenceMasses[index] * (1.0 + ppm * kPpm));
  }
  return PointsOf(raws, acquisition.referenceMasses);
}

namespace {

constexpr double kPpm = 1e-6;
/// The calibrants' own offset, and the other full set's, ppm.
constexpr double kOwnOffsetPpm = -100.0;
constexpr double kOtherSetOffsetPpm = 300.0;
/// Spread of the offsets inside each set, ppm: steps of this size, repeating every kSpreadSteps.
constexpr double kSpreadStepPpm = 0.5;
constexpr std::size_t kSpreadSteps = 3;
/// Offset of the pair of peaks on both sides of a calibrant's own peak, ppm.
constexpr double kPairOffsetPpm = 5.0;
constexpr std::size_t kUnrelatedPeaks = 2000;
constexpr std::uint64_t kTrickySeed = 11;
// Enough for any double in shortest form, which takes at most 24 characters.
constexpr std::size_t kNumberTextSize = 32;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// Masses over the calibrant range; 400 and 400.2 Da are close enough to share peaks at ±1000 ppm.
const std::vector<double> kTrickyMasses = {150.0,  400.0,  400.2,  700.0,  1000.0, 1300.0,
                                           1600.0, 1900.0, 2200.0, 2500.0, 2800.0, 2950.0};

/// Both edges of each range and the flight times one step outside them.
void AddEdges(const std::vector<RawRange>& ranges, std::vector<double>& raws) {
  for (const RawRange& range : ranges) {
    raws.push_back(range.low);
    raws.push_back(range.high);
    // The nearest doubles outside the range, so a comparison that is off by even one step at an
    // edge changes which peaks are taken.
    raws.push_back(std::nextafter(range.low, -kInfinity));
    raws.push_back(std::nextafter(range.high, kInfinity));
  }
}

}  // namespace

TrickyPeaks MakeTrickyPeaks(CalibrationUnderFit& start, double windowPpm, double sortHalfWidthPpm) {
  TrickyPeaks peaks;
  peaks.referenceMasses = kTrickyMasses;
  std::vector<double>& raws = peaks.raws;
  const auto at = [&start](double mass, double ppm) {
    // For example, mass 1000 at -100 ppm becomes the flight time of 999.9.
    return start.MassToRaw(mass * (1.0 + ppm * kPpm));
  };
  for (std::size_t i = 0; i < kTrickyMasses.size(); ++i) {
    const double mass = kTrickyMasses[i];
    const double spread = kSpreadStepPpm * static_cast<double>(i % kSpreadSteps);
    raws.push_back(at(mass, kOwnOffsetPpm + spread));
    // The spread has the opposite sign here, so the two sets are not plain shifted copies: the
    // second mass gets -99.5 and 299.5 ppm, the third -99 and 299.
    raws.push_back(at(mass, kOtherSetOffsetPpm - spread));
    if (i % 2 == 0) raws.push_back(at(mass, kOwnOffsetPpm + spread));  // the same time twice
    if (i % 3 == 0) {
      // Two peaks 5 ppm to either side of the calibrant's own, so neither is clearly the closer
      // one.
      raws.push_back(at(mass, kOwnOffsetPpm + spread - kPairOffsetPpm));
      raws.push_back(at(mass, kOwnOffsetPpm + spread + kPairOffsetPpm));
    }
  }
  AddEdges(WindowRawRanges(kTrickyMasses, start, MatchWindow{0.0, windowPpm}), raws);
  // A second set of edges, for the wider ranges used to pick peaks while reading; the calibrate
  // run test passes its window plus kMinimumWindowPpm.
  AddEdges(RangesNear(kTrickyMasses, start, sortHalfWidthPpm), raws);
  // One generator feeds both the unrelated peaks and the shuffle, so adding a draw or changing the
  // order of the two loops changes the whole list.
  SeededDraws draws(kTrickySeed);
  const double low = start.MassToRaw(kLowestCalibrantMass);
  const double high = start.MassToRaw(kHighestCalibrantMass);
  for (std::size_t i = 0; i < kUnrelatedPeaks; ++i)
    raws.push_back(low + (high - low) * draws.Uniform());
  // A Fisher-Yates shuffle from the back: each step swaps the last open place with one drawn from
  // the first i, itself included. It scatters the ties and edges through the file, so that small
  // chunks split them. std::shuffle could give another order with another standard library.
  for (std::size_t i = raws.size(); i > 1; --i) {
    const auto j = static_cast<std::size_t>(draws.Uniform() * static_cast<double>(i));
    std::swap(raws[i - 1], raws[j]);
  }
  return peaks;
}

std::string PeaksFileText(const std::vector<double>& raws) {
  std::string text = "raw\n";
  for (const double raw : raws) {
    char number[kNumberTextSize];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so times one step outside an edge stay distinct in the file. It adds no terminator; the
    // returned ptr marks the end.
    text.append(number, std::to_chars(number, number + sizeof number, raw).ptr);
    text += '\n';
  }
  return text;
}

}  // namespace Tavix::Host::Testing
