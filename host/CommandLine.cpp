// The command line of tavix-calib: `types`, `report`, `calibrate` and `apply`, with --help and
// --version.
#include "host/CommandLine.h"

#include <string>
#include <vector>

#include "host/calibrate/CalibrateOptions.h"
#include "host/cli/CommandParser.h"
#include "host/cli/CommandSpec.h"
#include "host/fit/TimeLaw.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

constexpr const char* kProgramName = "tavix-calib";
constexpr std::size_t kHPCCoefficientCount = 3;
constexpr const char* kConstantsOption = "--constants";

std::string ConstantsForm(std::size_t count) {
  std::string form;
  for (std::size_t j = 1; j <= count; ++j) form += (j > 1 ? ",c" : "c") + std::to_string(j);
  return form;
}

/// --module-dir, the same for every command that loads the modules.
OptionSpec ModuleDirectoryOption(std::optional<std::string>& directory) {
  return ValueOption("--module-dir", "DIR",
                     "The folder of the modules (default: beside the program, else "
                     "../lib/tavix/modules from the program's folder).",
                     [&directory](const std::string& value) { directory = value; })
      .NonEmpty("folder name");
}

CommandSpec DeclareTypesCommand(ParsedCommand& command) {
  CommandSpec spec;
  spec.name = "types";
  spec.summary =
      "List every component type of the loaded modules: full name, identifier, version, library.";
  spec.options.push_back(ModuleDirectoryOption(command.moduleDirectory));
  spec.finish = [&command] { command.kind = ParsedCommand::Kind::kTypes; };
  return spec;
}

CommandSpec DeclareReportCommand(ParsedCommand& command) {
  ReportRequest& request = command.report;
  CommandSpec spec;
  spec.name = "report";
  spec.summary =
      "Calibrate the points of a file and report every point's mass error and the three "
      "deviation figures.";
  spec.options.push_back(
      ValueOption("--points", "FILE",
                  "The calibration points: CSV with the header raw,reference, then one flight "
                  "time [ns] and reference m/z [Da] per line.",
                  [&request](const std::string& value) { request.pointsPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(ValueOption(
      "--model", "tof1|tof2",
      "The time law: tof1, t = c1 + c2*sqrt(m) + c3*m, or tof2, which adds c4*m^1.5 + c5*m^2 "
      "(default tof2).",
      [&request](const std::string& value) {
        const std::optional<TimeLawModel> model = ParseModelName(value);
        if (!model) {
          throw UsageError("--model: " + QuoteForMessage(value) +
                           " is no model (expected tof1 or tof2)");
        }
        request.model = *model;
      }));
  spec.options.push_back(
      ValueOption(kConstantsOption, "c1,c2,...",
                  "The constants of the time law, as many as it has: cj in ns/Da^((j-1)/2), "
                  "c1 in ns. Not with --fit.",
                  [&request](const std::string& value) {
                    request.constants = ParseNumbers(kConstantsOption, value, "c1,c2,...");
                  })
          .Excludes("--fit"));
  spec.options.push_back(
      FlagOption("--fit",
                 "Fit the constants to the points by linear least squares; needs more points than "
                 "constants. Not with --constants.",
                 [&request] { request.fit = true; }));
  spec.options.push_back(ValueOption(
      "--raw-bounds", "LO,HI",
      "Put a raw-bounds checker on the chain: a flight time outside [LO, HI] ns is refused.",
      [&request](const std::string& value) {
        request.rawBounds = ParseBounds("--raw-bounds", value);
      }));
  spec.options.push_back(
      ValueOption("--index-bounds", "LO,HI",
                  "Put an index-bounds checker with the bounds [LO, HI] on the chain.",
                  [&request](const std::string& value) {
                    request.indexBounds = ParseBounds("--index-bounds", value);
                  }));
  spec.options.push_back(
      ValueOption("--hpc", "a0,a1,a2",
                  "Wrap the calibration function in an HPC transformator: each mass m becomes "
                  "m / (1 + p*1e-6) with p = a0 + a1*m + a2*m^2 [ppm].",
                  [&request](const std::string& value) {
                    const std::vector<double> values =
                        ParseNumberList("--hpc", value, kHPCCoefficientCount, "a0,a1,a2");
                    request.hpc = HPCCoefficients{values[0], values[1], values[2]};
                  }));
  spec.options.push_back(FlagOption("--json", "Print the report as one JSON object.",
                                    [&request] { request.json = true; }));
  spec.options.push_back(
      ValueOption("--plot", "FILE.svg",
                  "Write the residual plot, ppm error against reference m/z, as an SVG image.",
                  [&request](const std::string& value) { request.plotPath = value; })
          .NonEmpty("file name"));
  spec.options.push_back(ModuleDirectoryOption(request.moduleDirectory));
  spec.finish = [&command] {
    ReportRequest& report = command.report;
    if (report.constants) {
      const std::size_t count = ConstantCount(report.model);
      CheckValueCount(kConstantsOption, *report.constants, count,
                      ConstantsForm(count) + " for " + ModelName(report.model));
    } else if (!report.fit) {
      throw UsageError(std::string("report needs --constants or --fit (see '") + kProgramName +
                       " report --help')");
    }
    command.kind = ParsedCommand::Kind::kReport;
  };
  return spec;
}

CommandSpec DeclareCalibrate(ParsedCommand& command) {
  return DeclareCalibrateCommand(command.calibrate,
                                 [&command] { command.kind = ParsedCommand::Kind::kCalibrate; });
}

CommandSpec DeclareApply(ParsedCommand& command) {
  return DeclareApplyCommand(command.apply,
                             [&command] { command.kind = ParsedCommand::Kind::kApply; });
}

using CommandDeclaration = CommandSpec (*)(ParsedCommand& command);

/// The commands, in the order of the help.
constexpr CommandDeclaration kCommandDeclarations[] = {
    &DeclareTypesCommand,
    &DeclareReportCommand,
    &DeclareCalibrate,
    &DeclareApply,
};

}  // namespace

ParsedCommand ParseCommandLine(int argc, const char* const* argv, std::ostream& out) {
  ParsedCommand command;
  ProgramSpec program;
  program.name = kProgramName;
  program.summary =
      "Calibration reports of time-of-flight mass calibrations, computed by the "
      "Tavix.CCO.Utilities components.";
  program.version = kVersionText;
  // Every declaration binds its options to `command`; only the chosen command's take effect.
  for (const CommandDeclaration declare : kCommandDeclarations) {
    program.commands.push_back(declare(command));
  }
  if (ParseArguments(program, argc, argv, out) == nullptr) return ParsedCommand{};
  return command;
}

}  // namespace Tavix::Host
