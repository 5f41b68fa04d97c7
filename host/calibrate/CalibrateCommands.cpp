// Running `tavix-calib calibrate` and `tavix-calib apply`.
#include "host/calibrate/CalibrateCommands.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "Tavix/QMF/IException.h"
#include "host/AtomicFile.h"
#include "host/HostErrors.h"
#include "host/HostModules.h"
#include "host/InputFile.h"
#include "host/NumberText.h"
#include "host/calibrate/CalibrantTableLocation.h"
#include "host/calibrate/CalibrateJson.h"
#include "host/calibrate/CalibratePlot.h"
#include "host/calibrate/CalibrateText.h"
#include "host/calibrate/CalibrateWarnings.h"

namespace Tavix::Host {
namespace {

/// Refuses an output that is the same file as an input (through any link), before anything is
/// read or written.
void RefuseOutputOverInput(const char* option, const std::string& output,
                           const std::string& input) {
  std::error_code error;
  if (std::filesystem::equivalent(output, input, error) && !error) {
    throw UsageError(std::string(option) + ": " + QuoteForMessage(output) + " is the input file " +
                     QuoteForMessage(input) + "; name another file");
  }
}

/// The modules stay loaded until the process ends; the components keep what they need.
HostComponents LoadComponents(const std::optional<std::string>& directory) {
  return CreateHostComponents(LoadHostModules(directory ? *directory : DefaultModuleDirectory()));
}

}  // namespace

int RunCalibrateCommand(const CalibrateRequest& request, std::ostream& out,
                        const WarningSink& warn) {
  const CalibrantTableLocation table = LocateCalibrantTable(request.calibrants);
  for (const auto& [option, path] :
       {std::pair<const char*, const std::optional<std::string>*>{"--plot", &request.plotPath},
        {"--write-constants", &request.constantsOutPath}}) {
    if (!*path) continue;
    RefuseOutputOverInput(option, **path, request.peaksPath);
    RefuseOutputOverInput(option, **path, table.path);
  }
  const std::vector<Peak> peaks = ReadPeaksFile(request.peaksPath);
  const std::vector<Calibrant> calibrants = ReadCalibrantTable(table.path);
  const HostComponents components = LoadComponents(request.moduleDirectory);
  const CalibrateResult result =
      RunCalibrate(request, peaks, calibrants, table.displayName, components);
  const std::vector<std::string> warnings = CollectCalibrateWarnings(result);

  // The files are written before anything is printed: a file that cannot be written fails the
  // whole command, and then no report appears either.
  if (request.plotPath) WriteFileAtomically(*request.plotPath, RenderCalibratePlot(result));
  if (request.constantsOutPath) {
    WriteFileAtomically(*request.constantsOutPath, FormatConstantsLine(result.fittedConstants));
  }
  out << (request.json ? FormatCalibrateJson(result, warnings) : FormatCalibrateText(result));
  for (const std::string& warning : warnings) warn(warning);
  return kExitSuccess;
}

int RunApplyCommand(const ApplyRequest& request, std::ostream& out, const WarningSink& warn) {
  RefuseOutputOverInput("--out", request.outPath, request.peaksPath);
  const HostComponents components = LoadComponents(request.moduleDirectory);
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
  std::ostringstream text;
  const ApplySummary summary = WriteCalibratedPeaks(peaks, peaks.Name(), chain, text);
  WriteFileAtomically(request.outPath, text.str());

  out << "Calibrated " << summary.peaks << " peaks of " << peaks.Name() << " into "
      << request.outPath << " (" << ModelName(request.model) << "; " << summary.refused
      << " refused by the chain, written with an empty m/z)\n";
  if (summary.refused > 0) {
    warn(std::to_string(summary.refused) + " raw values were refused by the calibration chain " +
         "and written with an empty m/z; the first at " + peaks.Name() + ":" +
         std::to_string(summary.firstRefusedLine) + ": " + summary.firstRefusedReason);
  }
  return kExitSuccess;
}

}  // namespace Tavix::Host
