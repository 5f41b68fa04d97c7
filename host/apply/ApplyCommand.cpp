// `tavix-calib apply`: its options and its run.
#include "host/apply/ApplyCommand.h"

#include <string>
#include <utility>

#include "Tavix/QMF/IException.h"
#include "host/CommonOptions.h"
#include "host/components/ComponentModules.h"
#include "host/io/InputFile.h"
#include "host/io/OutputFile.h"
#include "host/io/SameFileCheck.h"
#include "host/platform/FileIdentity.h"
#include "host/support/Failures.h"
#include "host/support/OutOfMemory.h"

namespace Tavix::Host {

CommandSpec DeclareApplyCommand(ApplyRequest& request, std::function<void()> chosen) {
  CommandSpec spec;
  spec.name = "apply";
  spec.summary = "Write raw,mz for every peak of a file under a calibration, as CSV.";
  spec.options.push_back(
      ValueOption("--peaks", "FILE",
                  "The peaks: CSV with the header raw or raw,intensity, one flight time [ns] per "
                  "line.",
                  [&request](const std::string& value) { request.peaksPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(
      ValueOption("--out", "FILE",
                  "The CSV file to write, raw,mz, one line per peak in file order ('-' for "
                  "standard output).",
                  [&request](const std::string& value) { request.outPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(ModelOption(request.model));
  spec.options.push_back(
      ConstantsOption(
          request.constants,
          "The constants of the time law, as many as it has: cj in ns/Da^((j-1)/2), c1 in ns.")
          .Required());
  spec.options.push_back(HPCOption(request.hpc));
  spec.options.push_back(RawBoundsOption(request.rawBounds, " and written with an empty m/z."));
  spec.options.push_back(ModuleDirectoryOption(request.moduleDirectory));
  spec.finish = [&request, chosen = std::move(chosen)] {
    CheckConstantCount(request.constants, request.model);
    chosen();
  };
  return spec;
}

int RunApplyCommand(const ApplyRequest& request, std::ostream& out, const WarningSink& warn) {
  RefuseOutputThatIsAnInput("--out", request.outPath, {request.peaksPath});
  const CalibrationComponents components = LoadCalibrationComponents(request.moduleDirectory);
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
