// `tavix-calib calibrate`: its options and its run.
#include "host/calibrate/CalibrateCommand.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/CommonOptions.h"
#include "host/calibrate/CalibrantTableLocation.h"
#include "host/calibrate/CalibrateJson.h"
#include "host/calibrate/CalibratePlot.h"
#include "host/calibrate/CalibrateText.h"
#include "host/calibrate/CalibrateWarnings.h"
#include "host/components/ComponentModules.h"
#include "host/io/CommandOutputs.h"
#include "host/platform/FileIdentity.h"
#include "host/support/Failures.h"
#include "host/support/OutOfMemory.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

// Turns the calibrate command line into a CalibrateRequest and then carries that request out. The
// declaring half hands back a CommandSpec whose option callbacks fill the request one value at a
// time, and whose finish step checks values that depend on each other once all are present. The
// running half locates the calibrant table, registers the files with CommandOutputs, reads the
// inputs, fits, and then writes files, report and warnings in that order. A refusal by the quality
// gates travels as data in the result until the very end, where it becomes an exception, so the
// report is still printed.
constexpr const char* kAutoModel = "auto";

/// What a calibrate run reads.
struct CalibrateInputs {
  CollectedPeaks peaks;
  std::vector<Calibrant> calibrants;
  // Optional so that the struct can exist before the modules are loaded; ReadCalibrateInputs fills
  // it on each path that returns.
  std::optional<CalibrationComponents> components;
};

/// Reads the peaks, then the calibrant table, then loads the modules, and fails at the first
/// fault in that order. When the table is not standard input it is read and the modules loaded
/// first, so that the peaks near the calibrants are sorted while the peaks are read; their faults
/// wait until the peaks are read, so that a fault of the peaks file is still the one reported.
CalibrateInputs ReadCalibrateInputs(const CalibrateRequest& request, const std::string& tablePath) {
  CalibrateInputs inputs;
  // With the table on standard input nothing is read ahead: the peaks are read without ranges or a
  // consumer, and plain statement order gives the promised order of faults.
  if (tablePath == Platform::kStandardStreamPath) {
    inputs.peaks = ReadCalibratePeaks(request.peaksPath, std::nullopt, nullptr,
                                      kCalibrateChunkPeaks, request.mzml);
    inputs.calibrants = ReadCalibrantTable(tablePath);
    inputs.components.emplace(LoadCalibrationComponents(request.moduleDirectory));
    return inputs;
  }
  std::exception_ptr deferred;
  try {
    inputs.calibrants = ReadCalibrantTable(tablePath);
    inputs.components.emplace(LoadCalibrationComponents(request.moduleDirectory));
  } catch (...) {
    // Catches every exception type and keeps the original object, so the later rethrow reports
    // exactly what failed. If the table itself failed, the modules were not loaded and components
    // is still empty.
    deferred = std::current_exception();
  }
  std::optional<CalibrateReadAhead> readAhead;
  // No deferred fault means both steps above finished, so components holds a value here. The
  // object is declared outside the read because its ranges and consumer are used while the peaks
  // come in.
  if (!deferred) readAhead.emplace(request, inputs.calibrants, *inputs.components);
  inputs.peaks =
      readAhead ? ReadCalibratePeaks(request.peaksPath, readAhead->NearRanges(),
                                     readAhead->RunConsumer(), kCalibrateChunkPeaks, request.mzml)
                : ReadCalibratePeaks(request.peaksPath, std::nullopt, nullptr, kCalibrateChunkPeaks,
                                     request.mzml);
  // Reached only if the peaks were read without a fault; when that read throws, its exception
  // leaves the function and the deferred one is dropped.
  if (deferred) std::rethrow_exception(deferred);
  return inputs;
}

}  // namespace

// The callbacks and the finish step hold `request` by reference, so it must outlive the returned
// spec.
CommandSpec DeclareCalibrateCommand(CalibrateRequest& request, std::function<void()> chosen) {
  CommandSpec spec;
  spec.name = "calibrate";
  spec.summary =
      "Match a calibrant table to the observed peaks of a calibration acquisition, fit the time "
      "law robustly, and report every calibrant's error before and after. A calibration the data "
      "do not support is refused by a quality gate: exit status 3 (2 is a wrong command line, 1 "
      "any other failure), the report printed, no file written.";
  spec.options.push_back(
      ValueOption("--peaks", "FILE",
                  "The observed peaks: CSV with the header raw or raw,intensity, then one flight "
                  "time [ns] (and intensity) per line, in any order; or mzML (told by its "
                  "content), the peaks of one spectrum (--spectrum).",
                  [&request](const std::string& value) { request.peaksPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(
      ValueOption("--calibrants", "MIX",
                  "The calibrant table: CSV with the header name,mz or mz. A value with a '/' or "
                  "naming an existing file is a path; any other names an installed table, such "
                  "as esi-tuning-mix.",
                  [&request](const std::string& value) { request.calibrants = value; })
          .Required()
          .NonEmpty("table name"));
  spec.options.push_back(
      ValueOption("--spectrum", "INDEX|ID|all",
                  "mzML peaks: the spectrum at INDEX (from 0) or with the id ID (default the "
                  "first), or all spectra merged (peaks within 2.5 ppm of flight time become one, "
                  "intensity-weighted).",
                  [&request](const std::string& value) { request.mzml.spectrum = value; })
          .NonEmpty("spectrum"));
  spec.options.push_back(FlightTimesInMzArrayOption(request.mzml.flightTimesInMzArray));
  spec.options.push_back(ValueOption(
      "--model", "tof1|tof2|auto",
      "The time law: tof1, t = c1 + c2*sqrt(m) + c3*m, or tof2, which adds c4*m^1.5 + c5*m^2 "
      "(default tof2); auto fits both and keeps the one of the smaller interior leave-one-out "
      "error (the starting constants give 3 or 5 values).",
      [&request](const std::string& value) {
        // Assigned for every value, so a concrete model name also clears the flag. For "auto"
        // request.model stays untouched here and is settled in the finish step from the number of
        // constants.
        request.autoModel = value == kAutoModel;
        if (request.autoModel) return;
        const std::optional<TimeLawModel> parsed = ParseModelName(value);
        if (!parsed) {
          throw UsageError("--model: " + QuoteForMessage(value) +
                           " is no model (expected tof1, tof2 or mz)");
        }
        request.model = *parsed;
      }));
  spec.options.push_back(
      ConstantsOption(request.constants, request.constantsFile,
                      "The starting (nominal) constants of the time law, as many as it has: cj in "
                      "ns/Da^((j-1)/2), c1 in ns. They may be several hundred ppm off.")
          .Required());
  spec.options.push_back(ValueOption(
      "--match-ppm", "W",
      "The half-width of the starting match window, in ppm of m/z (default 1000).",
      [&request](const std::string& value) {
        const double window = ParseNumberList("--match-ppm", value, 1, "a window in ppm").front();
        // Written as a negated range so that a NaN, for which every comparison is false, is
        // refused too. 0 is refused, while 100000, the upper limit, is accepted.
        if (!(window > 0.0 && window <= kLargestMatchWindowPpm)) {
          throw UsageError("--match-ppm: " + QuoteForMessage(value) + " is outside (0, " +
                           FormatFixed(kLargestMatchWindowPpm, 0) + "] ppm");
        }
        request.matchPpm = window;
      }));
  spec.options.push_back(FlagOption("--no-outlier-rejection",
                                    "Fit every matched calibrant; exclude none.",
                                    [&request] { request.rejectOutliers = false; }));
  spec.options.push_back(
      FlagOption("--force",
                 "Write the fitted constants (and the plot) even when a quality gate refuses the "
                 "calibration; the gates are then warnings and the exit status 0.",
                 [&request] { request.force = true; }));
  spec.options.push_back(JsonOption(request.json));
  spec.options.push_back(
      ValueOption("--plot", "FILE.svg",
                  "Write the residuals against m/z before and after as an SVG image, excluded "
                  "calibrants marked.",
                  [&request](const std::string& value) { request.plotPath = value; })
          .NonEmpty("file name"));
  spec.options.push_back(
      ValueOption("--write-constants", "FILE",
                  "Write the fitted constants to FILE in the form --constants reads.",
                  [&request](const std::string& value) { request.constantsOutPath = value; })
          .NonEmpty("file name"));
  spec.options.push_back(ModuleDirectoryOption(request.moduleDirectory));
  // These checks need the model and the constants together, so they wait until the options have
  // been read, whatever their order. `chosen` comes last: a check that throws leaves it uncalled.
  spec.finish = [&request, chosen = std::move(chosen)] {
    RefuseModelWithoutConstants(request.model, "calibrate fits");
    if (request.autoModel) {
      // The starting constants say which law they are of.
      if (request.constants.size() == ConstantCount(TimeLawModel::kTOF1)) {
        // Three values select tof1, five select tof2, and four end in the UsageError below.
        // autoModel stays true, so request.model then names only the law of the starting
        // constants, not the final choice.
        request.model = TimeLawModel::kTOF1;
      } else if (request.constants.size() == ConstantCount(TimeLawModel::kTOF2)) {
        request.model = TimeLawModel::kTOF2;
      } else {
        throw UsageError("--constants: " + std::to_string(request.constants.size()) +
                         " values given where --model auto expects 3 (tof1) or 5 (tof2)");
      }
    }
    // Must follow the auto branch, which may change the model. After that branch the count already
    // fits, so this matters for a named model, such as tof2 given three constants.
    CheckConstantCount(request.constants, request.model);
    chosen();
  };
  return spec;
}

int RunCalibrateCommand(const CalibrateRequest& request, std::ostream& out,
                        const WarningSink& warn) {
  const CalibrantTableLocation table = LocateCalibrantTable(request.calibrants);
  // Inputs and outputs are registered under their option names before RefuseConflicts, and that
  // call precedes all reading of peaks and table, so a clash ends the run before the long work
  // starts.
  CommandOutputs files(warn);
  files.Reads("--peaks", request.peaksPath);
  files.Reads("--calibrants", table.path);
  if (request.constantsFile) files.Reads("--constants", *request.constantsFile);
  if (request.plotPath) files.Writes("--plot", *request.plotPath);
  if (request.constantsOutPath) files.Writes("--write-constants", *request.constantsOutPath);
  files.RefuseConflicts();
  CalibrateInputs read = ReadCalibrateInputs(request, table.path);
  const CalibrateResult result = WhileDoing("calibrating", [&] {
    // The peaks are moved into the fit, so read.peaks must not be used after this call. The
    // table's display name, not its path, is passed on for the report.
    return RunCalibrate(request, std::move(read.peaks), read.calibrants, table.displayName,
                        *read.components);
  });
  std::vector<std::string> warnings = CollectCalibrateWarnings(result);
  // A refused calibration writes no file, unless forced; its gates are then warnings.
  const bool refused = !result.gates.empty() && !request.force;
  // Has to happen before the report is formatted, because the JSON form includes the warnings. The
  // text form is not given them, so there they reach the user only through `warn`.
  if (request.force) {
    for (const std::string& gate : result.gates) warnings.push_back("forced past: " + gate);
  }
  WhileDoing("writing the output files", [&] {
    // Leaves only the lambda, not the command: a refused run goes on to print its report and
    // warnings.
    if (refused) return;
    if (request.plotPath) files.WriteWhole("--plot", RenderCalibratePlot(result));
    if (request.constantsOutPath) {
      files.WriteWhole("--write-constants", FormatConstantsLine(result.fittedConstants));
    }
  });
  WhileDoing("writing the report", [&] {
    out << (request.json ? FormatCalibrateJson(result, warnings) : FormatCalibrateText(result));
  });
  // Follows the report, so a failure while rendering or formatting it leaves the function before
  // the files are committed.
  files.CommitAfter(out);
  // Comes before the refusal is thrown, so a refused run still delivers its warnings.
  for (const std::string& warning : warnings) warn(warning);
  if (refused) {
    // `refused` implies at least one gate, so front() has an element. Three gates give the first
    // one's text followed by "(and 2 more gates, listed in the report)".
    std::string message = "calibration refused: " + result.gates.front();
    if (result.gates.size() > 1) {
      message += " (and " + std::to_string(result.gates.size() - 1) +
                 " more gates, listed in the "
                 "report)";
    }
    // The refusal leaves as an exception rather than a return value, so the success status below
    // is reached only by an accepted or forced calibration.
    throw QualityGateError(message + "; --force writes the constants anyway");
  }
  return kExitSuccess;
}

}  // namespace Tavix::Host
