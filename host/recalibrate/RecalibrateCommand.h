// `tavix-calib recalibrate`: its options and its run.
//
//   RecalibrateRequest request;
//   CommandSpec spec = DeclareRecalibrateCommand(request, [] { /* the command line chose it */ });
//   int code = RunRecalibrateCommand(request, std::cout, warn);
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "host/cli/CommandSpec.h"
#include "host/recalibrate/DriftFit.h"
#include "host/support/Warnings.h"

namespace Tavix::Host {

/// The lock-mass match window by default, ppm: a drift of several ppm plus an interference of up
/// to 20 ppm stays inside it, so the robust fit sees (and rejects) the interfered peak rather
/// than missing the lock mass.
inline constexpr double kDefaultLockMatchPpm = 25.0;
/// The widest match window: beyond it the nearest peak is rarely the lock mass.
inline constexpr double kLargestLockMatchPpm = 1000.0;

/// The fit's settings by default: the smoothing chosen from the lock masses.
inline DriftFitSettings DefaultRecalibrateFit() {
  DriftFitSettings fit;
  fit.chooseWindow = true;
  return fit;
}

/// The options of `tavix-calib recalibrate`.
struct RecalibrateRequest {
  std::string inPath;
  std::string lockMasses;  // a named table or a path, as --calibrants
  std::string outPath;
  DriftFitSettings fit = DefaultRecalibrateFit();
  double matchPpm = kDefaultLockMatchPpm;
  bool json = false;
  std::optional<std::string> qcPath;
  std::optional<std::string> plotPath;
  bool force = false;
  std::optional<std::string> moduleDirectory;
};

CommandSpec DeclareRecalibrateCommand(RecalibrateRequest& request, std::function<void()> chosen);

/// Reads the run twice: first the lock masses of its MS1 spectra, then, after the fit, every
/// spectrum again to write it corrected (MS1 spectra by their own model, MSn spectra and their
/// precursor m/z by their parent scan's, the last MS1 spectrum before them). Prints the summary
/// to `out`. A run that fails a quality gate is refused unless --force: the summary is printed,
/// nothing is written, and QualityGateError names the first gate. Throws UsageError for an output
/// that is an input or a run on standard input, DataError for bad input (no MS1 spectra, an MS1
/// spectrum without a retention time, no lock mass within the run's m/z range, a damaged file).
int RunRecalibrateCommand(const RecalibrateRequest& request, std::ostream& out,
                          const WarningSink& warn);

}  // namespace Tavix::Host
