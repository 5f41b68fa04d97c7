// `tavix-calib report`: its options and its run.
#include "host/report/ReportCommand.h"

#include <optional>
#include <string>
#include <utility>

#include "host/CommonOptions.h"
#include "host/components/ComponentModules.h"
#include "host/io/CommandOutputs.h"
#include "host/io/InputFile.h"
#include "host/io/PeekedSource.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/report/PointsFile.h"
#include "host/report/ReportJson.h"
#include "host/report/ReportText.h"
#include "host/report/ReportWarnings.h"
#include "host/report/ResidualPlot.h"
#include "host/support/Failures.h"
#include "host/support/OutOfMemory.h"

namespace Tavix::Host {

// Turns the report command line into a ReportRequest, then carries that request out from the
// points file to the printed report. The option callbacks and the finish step hold a reference to
// the request, so it has to outlive the returned spec. Checks that involve several options wait
// for finish, because an option's own callback cannot know what else was given. The run takes the
// finished request as const and passes its results along in locals: points into the report, then
// the report into plot, text or JSON, and warnings.
CommandSpec DeclareReportCommand(ReportRequest& request, std::function<void()> chosen) {
  CommandSpec spec;
  spec.name = "report";
  spec.summary =
      "Calibrate the points of a file and report every point's mass error and the three "
      "deviation figures.";
  spec.options.push_back(
      ValueOption("--points", "FILE",
                  "The calibration points: CSV with the header raw,reference, then one flight "
                  "time [ns] and reference m/z [Da] per line (CSV only: a report is a table of "
                  "points, not a spectrum).",
                  [&request](const std::string& value) { request.pointsPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(ModelOption(request.model));
  spec.options.push_back(
      ConstantsOption(request.constants, request.constantsFile,
                      "The constants of the time law, as many as it has: cj in ns/Da^((j-1)/2), "
                      "c1 in ns. Not with --fit.")
          .Excludes("--fit"));
  spec.options.push_back(
      FlagOption("--fit",
                 "Fit the constants to the points by linear least squares; needs more points than "
                 "constants. Not with --constants.",
                 [&request] { request.fit = true; }));
  spec.options.push_back(RawBoundsOption(request.rawBounds, "."));
  spec.options.push_back(IndexBoundsOption(request.indexBounds));
  spec.options.push_back(HPCOption(request.hpc));
  spec.options.push_back(JsonOption(request.json));
  spec.options.push_back(
      ValueOption("--plot", "FILE.svg",
                  "Write the residual plot, ppm error against reference m/z, as an SVG image.",
                  [&request](const std::string& value) { request.plotPath = value; })
          .NonEmpty("file name"));
  spec.options.push_back(ModuleDirectoryOption(request.moduleDirectory));
  // The model and the constants are compared here because --model may come after --constants on
  // the command line. The chosen callback comes last, so a check that throws keeps it from
  // running. With neither --constants nor --fit, only the kMz model passes.
  spec.finish = [&request, chosen = std::move(chosen)] {
    if (request.fit) RefuseModelWithoutConstants(request.model, "--fit fits");
    if (request.constants) {
      CheckConstantCount(*request.constants, request.model);
    } else if (!request.fit && request.model != TimeLawModel::kMz) {
      throw UsageError("report needs --constants or --fit (see 'tavix-calib report --help')");
    }
    chosen();
  };
  return spec;
}

namespace {

/// ReadPoints of the file, which a report takes as CSV only: an mzML file (a spectrum, not a
/// table of points) is named as such instead of failing on its first line.
PointTable ReadPointsNotMzml(const std::string& path) {
  InputFile file(path);
  // From here on the file is read through the peeked source, since the bytes looked at for the
  // format have already been taken from the file itself.
  PeekedSource input(file, kFormatSniffBytes);
  if (LooksLikeMzml(input.Head())) {
    throw DataError(file.Name() +
                    ": is mzML; report reads calibration points from CSV only (raw,reference), "
                    "calibrate and apply read mzML");
  }
  return ReadPoints(input, file.Name());
}

}  // namespace

int RunReportCommand(const ReportRequest& request, std::ostream& out, const WarningSink& warn) {
  // Every path is registered before RefuseConflicts, which runs before the points are read, so a
  // clash between --plot and an input ends the run before any work is done.
  CommandOutputs files(warn);
  files.Reads("--points", request.pointsPath);
  if (request.constantsFile) files.Reads("--constants", *request.constantsFile);
  if (request.plotPath) files.Writes("--plot", *request.plotPath);
  files.RefuseConflicts();
  PointTable points = ReadPointsNotMzml(request.pointsPath);
  const CalibrationComponents components = LoadCalibrationComponents(request.moduleDirectory);
  // The points are moved into the computation, so the local table must not be used afterwards;
  // later steps take the points from the report.
  const CalibrationReport report = WhileDoing(
      "computing the report", [&] { return RunReport(request, std::move(points), components); });
  if (request.plotPath) {
    WhileDoing("writing the plot", [&] { files.WriteWhole("--plot", RenderResidualPlot(report)); });
  }
  WhileDoing("writing the report", [&] {
    if (request.json) {
      WriteReportJson(report, out);
    } else {
      WriteReportText(report, out);
    }
  });
  // Reached only if the report was written without an exception; a throw in an earlier step skips
  // both this commit and the warnings.
  files.CommitAfter(out);
  for (const std::string& warning : CollectWarnings(report)) warn(warning);
  return kExitSuccess;
}

}  // namespace Tavix::Host
