// `tavix-calib apply`: its options and its run.
#include "host/apply/ApplyCommand.h"

#include <string>
#include <utility>

#include "Tavix/QMF/IException.h"
#include "host/CommandLine.h"
#include "host/CommonOptions.h"
#include "host/apply/ApplyMzml.h"
#include "host/components/ComponentModules.h"
#include "host/io/CommandOutputs.h"
#include "host/io/InputFile.h"
#include "host/io/PeekedSource.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/platform/FileIdentity.h"
#include "host/support/Failures.h"
#include "host/support/OutOfMemory.h"
#include "host/text/NumberText.h"
#include "host/text/TerminalText.h"
#include "host/text/Wording.h"

namespace Tavix::Host {

// Fills an ApplyRequest from the command line and runs it. Each option's handler writes straight
// into the caller's `request`, so that object must outlive the returned spec. The run declares its
// files, builds the calibration chain from the loaded components and then looks at the first bytes
// of the peaks to choose between the mzML and the CSV path. Both paths keep one order: open the
// output, write, flush, print the summary, commit, then warn about refused values.
CommandSpec DeclareApplyCommand(ApplyRequest& request, std::function<void()> chosen) {
  CommandSpec spec;
  spec.name = "apply";
  spec.summary =
      "Write the m/z of every peak of a file under a calibration: raw,mz as CSV, or a calibrated "
      "copy of an mzML run.";
  spec.options.push_back(
      ValueOption("--peaks", "FILE",
                  "The peaks: CSV with the header raw or raw,intensity, one flight time [ns] per "
                  "line; or an mzML run (told by its content), whose spectra are calibrated.",
                  [&request](const std::string& value) { request.peaksPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(
      ValueOption("--out", "FILE",
                  "The file to write: for CSV peaks raw,mz, one line per peak in file order; for "
                  "an mzML run the calibrated run ('-' for standard output).",
                  [&request](const std::string& value) { request.outPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(ModelOption(request.model));
  spec.options.push_back(ConstantsOption(
      request.constants, request.constantsFile,
      "The constants of the time law, as many as it has: cj in ns/Da^((j-1)/2), c1 in ns "
      "(none for --model mz)."));
  spec.options.push_back(HPCOption(request.hpc));
  spec.options.push_back(RawBoundsOption(request.rawBounds, " and written with an empty m/z."));
  spec.options.push_back(FlightTimesInMzArrayOption(request.flightTimesInMzArray));
  spec.options.push_back(ModuleDirectoryOption(request.moduleDirectory));
  // These checks compare several options, which may come in any order, so they wait until all are
  // read. `chosen` runs last and only when no check has thrown.
  spec.finish = [&request, chosen = std::move(chosen)] {
    if (request.constants.empty() && request.model != TimeLawModel::kMz) {
      throw UsageError("apply needs --constants for " + ModelName(request.model) +
                       " (see 'tavix-calib apply --help')");
    }
    if (request.flightTimesInMzArray && request.model == TimeLawModel::kMz) {
      throw UsageError("--flight-times-in-mz-array: --model mz reads m/z, not flight times");
    }
    // Comes after the check for missing constants, so that leaving out --constants gets the
    // message that names the option and points to the help.
    CheckConstantCount(request.constants, request.model);
    chosen();
  };
  return spec;
}

namespace {

/// The program's version, as --version gives it after the program's name.
std::string ProgramVersion() {
  const std::string text = kVersionText;
  // Takes what follows the first space: "name 1.2" gives "1.2". Without a space, find returns
  // npos, npos + 1 wraps to 0 and the whole text is returned.
  return text.substr(text.find(' ') + 1);
}

// Joins the numbers with commas and no spaces, as in "1.5,2.25"; an empty list gives an empty
// text, which is why the callers test for constants first.
std::string NumberList(const std::vector<double>& values) {
  std::string text;
  for (const double value : values) text += (text.empty() ? "" : ",") + FormatShortest(value);
  return text;
}

/// The command line that gives `request`, as the output's processing records it.
std::string CommandText(const ApplyRequest& request) {
  // Built from the request's values, not from the original arguments: constants are spelled out as
  // numbers even when they came from a file, and the optional settings appear only when they are
  // set.
  std::string text = "tavix-calib apply --peaks " + request.peaksPath + " --out " +
                     request.outPath + " --model " + ModelName(request.model);
  if (!request.constants.empty()) text += " --constants " + NumberList(request.constants);
  // The braces hold two iterators here, so the list is the whole range of coefficients; for the
  // raw bounds below they hold the two values themselves.
  if (request.hpc) text += " --hpc " + NumberList({request.hpc->begin(), request.hpc->end()});
  if (request.rawBounds) {
    text += " --raw-bounds " + NumberList({request.rawBounds->lower, request.rawBounds->upper});
  }
  if (request.flightTimesInMzArray) text += " --flight-times-in-mz-array";
  return text;
}

/// What an mzML output records about the calibration, as userParams of its processing method.
MzmlProcessing ProcessingOf(const ApplyRequest& request, const TransformatorPtr& chain) {
  MzmlProcessing processing;
  processing.softwareVersion = ProgramVersion();
  auto& params = processing.userParams;
  params.emplace_back("tavix-calib model",
                      ModelName(request.model) + ": " + LawFormula(request.model));
  if (!request.constants.empty()) {
    params.emplace_back("tavix-calib constants", NumberList(request.constants));
  }
  // With the coefficients 2,0,0 the recorded formula has p = 2 ppm and takes m = 1000 to 1000 /
  // 1.000002, about 999.998.
  if (request.hpc) {
    params.emplace_back("tavix-calib HPC polynomial",
                        NumberList({request.hpc->begin(), request.hpc->end()}) +
                            " (m becomes m / (1 + p*1e-6), p = a0 + a1*m + a2*m^2 ppm)");
  }
  if (request.rawBounds) {
    params.emplace_back("tavix-calib raw bounds",
                        NumberList({request.rawBounds->lower, request.rawBounds->upper}));
  }
  // The names come from the chain as it was built, not from the request; two levels A and B are
  // recorded as "A > B".
  std::string levels;
  for (const std::string& name : ChainTypeNames(chain))
    levels += (levels.empty() ? "" : " > ") + name;
  params.emplace_back("tavix-calib chain", levels);
  params.emplace_back("tavix-calib command", CommandText(request));
  return processing;
}

// The mzML half of the run. The caller has already declared the output in `files` and built the
// chain; `input` must still deliver the document from its first byte.
int ApplyToMzml(const ApplyRequest& request, ByteSource& input, const std::string& name,
                const TransformatorPtr& chain, CommandOutputs& files, std::ostream& out,
                const WarningSink& warn) {
  MzmlApplySettings settings;
  settings.model = request.model;
  settings.flightTimesInMzArray = request.flightTimesInMzArray;
  settings.processing = ProcessingOf(request, chain);
  OutputFile& calibrated = files.Open("--out");
  const MzmlApplySummary summary = WhileDoing("writing the calibrated run", [&] {
    return WriteCalibratedMzml(input, name, chain, settings, calibrated.Stream());
  });
  calibrated.Flush();
  // With "-" the document itself goes to standard output, and a summary after its closing tag
  // would leave it ill-formed XML.
  if (request.outPath != Platform::kStandardStreamPath) {
    // `values` includes the refused ones, while `refused` also covers precursor values, so the two
    // need not refer to the same set.
    out << "Calibrated " << summary.spectra << (summary.spectra == 1 ? " spectrum" : " spectra")
        << " of " << EscapeForTerminal(name)
        << " into " << EscapeForTerminal(request.outPath) << " (" << ModelName(request.model) << "; " << summary.values << " m/z values";
    if (request.model == TimeLawModel::kMz)
      out << ", " << summary.precursorValues << " precursor m/z";
    out << "; " << summary.refused << " refused by the chain, written as NaN)\n";
  }
  files.CommitAfter(out);
  // Refused values do not fail the run: the output is committed by now, and the exit code stays
  // kExitSuccess.
  if (summary.refused > 0) {
    warn(std::to_string(summary.refused) + " values were refused by the calibration chain and " +
         "written as NaN; the first in " + name + ": " + summary.firstRefused);
  }
  return kExitSuccess;
}

}  // namespace

int RunApplyCommand(const ApplyRequest& request, std::ostream& out, const WarningSink& warn) {
  CommandOutputs files(warn);
  files.Reads("--peaks", request.peaksPath);
  if (request.constantsFile) files.Reads("--constants", *request.constantsFile);
  files.Writes("--out", request.outPath);
  // Needs every Reads and Writes call above it, and stands before the modules are loaded and the
  // output is opened, so a conflict ends the run with nothing touched.
  files.RefuseConflicts();
  // Declared before `chain` and therefore destroyed after it, so the chain never outlives the
  // components it was built from.
  const CalibrationComponents components = LoadCalibrationComponents(request.moduleDirectory);
  ChainSettings settings;
  settings.model = request.model;
  settings.initialConstants = request.constants;
  settings.hpc = request.hpc;
  settings.rawBounds = request.rawBounds;
  TransformatorPtr chain;
  // The components report failure with their own exception type; it becomes a DataError here, with
  // the component's message kept.
  try {
    chain = BuildCalibrationChain(settings, *components.utilities);
  } catch (const QMF::CQMFPtr<QMF::IException>& exception) {
    throw DataError("cannot build the calibration chain: " + exception->GetMessage());
  }

  InputFile peaks(request.peaksPath);
  // Head() shows the first bytes without using them up. The same `input` then goes to either path,
  // so the peaks need not be opened a second time.
  PeekedSource input(peaks, kFormatSniffBytes);
  if (LooksLikeMzml(input.Head())) {
    return ApplyToMzml(request, input, peaks.Name(), chain, files, out, warn);
  }
  // Whether the peaks are mzML is known only from their content, so this cannot be checked with
  // the other options. It still comes before the output is opened.
  if (request.flightTimesInMzArray) {
    throw UsageError("--flight-times-in-mz-array: " + peaks.Name() + " is no mzML file");
  }
  OutputFile& calibrated = files.Open("--out");
  const ApplySummary summary = WhileDoing("writing the calibrated peaks", [&] {
    return WriteCalibratedPeaks(input, peaks.Name(), chain, calibrated.Stream());
  });
  // Everything written is handed on before the summary, so that a file that cannot take it
  // fails before the summary says it was written.
  calibrated.Flush();

  // When standard output is the output file, the rows are all it gets.
  if (request.outPath != Platform::kStandardStreamPath) {
    // Refused peaks are part of `peaks`: 100 peaks of which 3 were refused print as 100 and 3, and
    // the output has 100 rows.
    out << "Calibrated " << CountOf(summary.peaks, "peak", "peaks") << " of "
        << EscapeForTerminal(peaks.Name()) << " into " << EscapeForTerminal(request.outPath) << " ("
        << ModelName(request.model) << "; " << summary.refused
        << " refused by the chain, written with an empty m/z)\n";
  }
  files.CommitAfter(out);
  // The position is the line in the peaks file, written as name:line, followed by the chain's own
  // reason for that value.
  if (summary.refused > 0) {
    warn(CountOf(summary.refused, "raw value was", "raw values were") +
         " refused by the calibration chain and written with an empty m/z; the first at " +
         peaks.Name() + ":" + std::to_string(summary.firstRefusedLine) + ": " +
         summary.firstRefusedReason);
  }
  return kExitSuccess;
}

}  // namespace Tavix::Host
