// Running `tavix-calib calibrate` and `tavix-calib apply`.
#include "host/calibrate/CalibrateCommands.h"

#include <exception>
#include <optional>
#include <utility>

#include "Tavix/QMF/IException.h"
#include "host/calibrate/CalibrantTableLocation.h"
#include "host/calibrate/CalibrateJson.h"
#include "host/calibrate/CalibratePlot.h"
#include "host/calibrate/CalibrateText.h"
#include "host/calibrate/CalibrateWarnings.h"
#include "host/components/ComponentModules.h"
#include "host/io/InputFile.h"
#include "host/io/OutputFile.h"
#include "host/io/SameFileCheck.h"
#include "host/platform/FileIdentity.h"
#include "host/support/Failures.h"
#include "host/support/OutOfMemory.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// The modules stay loaded until the process ends; the components keep what they need.
CalibrationComponents LoadComponents(const std::optional<std::string>& directory) {
  const ComponentModules modules = WhileDoing("loading the modules", [&] {
    return LoadComponentModules(directory ? *directory : DefaultModuleDirectory());
  });
  return WhileDoing("creating the components",
                    [&] { return CreateCalibrationComponents(modules); });
}

/// Opens `path` and writes `content` to it, to be committed once the report is out.
void OpenAndWrite(std::optional<OutputFile>& file, const std::string& path,
                  const std::string& content) {
  file.emplace(path);
  file->Write(content);
  file->Flush();
}

/// What a calibrate run reads.
struct CalibrateInputs {
  CollectedPeaks peaks;
  std::vector<Calibrant> calibrants;
  std::optional<CalibrationComponents> components;
};

/// Reads the peaks, then the calibrant table, then loads the modules, and fails at the first
/// fault in that order. When the table is not standard input it is read and the modules loaded
/// first, so that the peaks near the calibrants are sorted while the peaks are read; their faults
/// wait until the peaks are read, so that a fault of the peaks file is still the one reported.
CalibrateInputs ReadCalibrateInputs(const CalibrateRequest& request, const std::string& tablePath) {
  CalibrateInputs inputs;
  if (tablePath == Platform::kStandardStreamPath) {
    inputs.peaks = ReadCalibratePeaks(request.peaksPath, std::nullopt, nullptr);
    inputs.calibrants = ReadCalibrantTable(tablePath);
    inputs.components.emplace(LoadComponents(request.moduleDirectory));
    return inputs;
  }
  std::exception_ptr deferred;
  try {
    inputs.calibrants = ReadCalibrantTable(tablePath);
    inputs.components.emplace(LoadComponents(request.moduleDirectory));
  } catch (...) {
    deferred = std::current_exception();
  }
  std::optional<CalibrateReadAhead> readAhead;
  if (!deferred) readAhead.emplace(request, inputs.calibrants, *inputs.components);
  inputs.peaks = readAhead ? ReadCalibratePeaks(request.peaksPath, readAhead->NearRanges(),
                                                readAhead->RunConsumer())
                           : ReadCalibratePeaks(request.peaksPath, std::nullopt, nullptr);
  if (deferred) std::rethrow_exception(deferred);
  return inputs;
}

}  // namespace

int RunCalibrateCommand(const CalibrateRequest& request, std::ostream& out,
                        const WarningSink& warn) {
  const CalibrantTableLocation table = LocateCalibrantTable(request.calibrants);
  const std::vector<std::string> inputs = {request.peaksPath, table.path};
  if (request.plotPath) RefuseOutputThatIsAnInput("--plot", *request.plotPath, inputs);
  if (request.constantsOutPath) {
    RefuseOutputThatIsAnInput("--write-constants", *request.constantsOutPath, inputs);
  }
  CalibrateInputs read = ReadCalibrateInputs(request, table.path);
  const CalibrateResult result = WhileDoing("calibrating", [&] {
    return RunCalibrate(request, std::move(read.peaks), read.calibrants, table.displayName,
                        *read.components);
  });
  const std::vector<std::string> warnings = CollectCalibrateWarnings(result);

  // The files are written before anything is printed, so that one that cannot be written fails
  // the command before any report appears; they are committed only once the report is out, so
  // that a report that cannot be written leaves no new file either.
  std::optional<OutputFile> plot;
  std::optional<OutputFile> constants;
  WhileDoing("writing the output files", [&] {
    if (request.plotPath) OpenAndWrite(plot, *request.plotPath, RenderCalibratePlot(result));
    if (request.constantsOutPath) {
      OpenAndWrite(constants, *request.constantsOutPath,
                   FormatConstantsLine(result.fittedConstants));
    }
  });
  WhileDoing("writing the report", [&] {
    out << (request.json ? FormatCalibrateJson(result, warnings) : FormatCalibrateText(result));
  });
  out.flush();
  if (!out) throw DataError("cannot write the output");
  if (plot) plot->Commit();
  if (constants) constants->Commit();
  for (const std::string& warning : warnings) warn(warning);
  return kExitSuccess;
}

int RunApplyCommand(const ApplyRequest& request, std::ostream& out, const WarningSink& warn) {
  RefuseOutputThatIsAnInput("--out", request.outPath, {request.peaksPath});
  const CalibrationComponents components = LoadComponents(request.moduleDirectory);
  ChainSettings settings;
  settings.model = request.model;
  settings.initialConstants = request.constants;
  settings.hpc = request.hpc;
  settings.rawBounds = request.rawBounds;
  TransformatorPtr chain;
  try {
    chain = BuildCalibrationChain(settings, *components.utilities);
  } catch (const QMF::CQMFPtr<QMF::IException>& exception) {
    throw DataError("cannot build the calibration chain: " + exception->GetMessage());
  }

  InputFile peaks(request.peaksPath);
  OutputFile calibrated(request.outPath);
  const ApplySummary summary = WhileDoing("writing the calibrated peaks", [&] {
    return WriteCalibratedPeaks(peaks, peaks.Name(), chain, calibrated.Stream());
  });
  calibrated.Commit();

  // When standard output is the output file, the rows are all it gets.
  if (request.outPath != Platform::kStandardStreamPath) {
    out << "Calibrated " << summary.peaks << " peaks of " << peaks.Name() << " into "
        << request.outPath << " (" << ModelName(request.model) << "; " << summary.refused
        << " refused by the chain, written with an empty m/z)\n";
  }
  if (summary.refused > 0) {
    warn(std::to_string(summary.refused) + " raw values were refused by the calibration chain " +
         "and written with an empty m/z; the first at " + peaks.Name() + ":" +
         std::to_string(summary.firstRefusedLine) + ": " + summary.firstRefusedReason);
  }
  return kExitSuccess;
}

}  // namespace Tavix::Host
