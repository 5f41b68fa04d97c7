// The command line of tavix-calib: its command table, --help and --version.
#include "host/CommandLine.h"

#include <memory>

#include "host/apply/ApplyCommand.h"
#include "host/calibrate/CalibrateCommand.h"
#include "host/cli/CommandParser.h"
#include "host/cli/CommandSpec.h"
#include "host/recalibrate/RecalibrateCommand.h"
#include "host/report/ReportCommand.h"
#include "host/types/TypesCommand.h"

namespace Tavix::Host {
namespace {

/// Declares one command: its request lives as long as the run that `finish` hands to `run`.
template <typename Request, CommandSpec (*Declare)(Request&, std::function<void()>),
          int (*Run)(const Request&, std::ostream&, const WarningSink&)>
CommandSpec DeclareCommand(CommandRun& run) {
  auto request = std::make_shared<Request>();
  return Declare(*request, [request, &run] {
    run = [request](std::ostream& out, const WarningSink& warn) {
      return Run(*request, out, warn);
    };
  });
}

using CommandDeclaration = CommandSpec (*)(CommandRun& run);

/// The commands, in the order of the help.
constexpr CommandDeclaration kCommands[] = {
    &DeclareCommand<TypesRequest, DeclareTypesCommand, RunTypesCommand>,
    &DeclareCommand<ReportRequest, DeclareReportCommand, RunReportCommand>,
    &DeclareCommand<CalibrateRequest, DeclareCalibrateCommand, RunCalibrateCommand>,
    &DeclareCommand<ApplyRequest, DeclareApplyCommand, RunApplyCommand>,
    &DeclareCommand<RecalibrateRequest, DeclareRecalibrateCommand, RunRecalibrateCommand>,
};

}  // namespace

ParsedCommand ParseCommandLine(int argc, const char* const* argv, std::ostream& out) {
  ParsedCommand command;
  ProgramSpec program;
  program.name = "tavix-calib";
  program.summary =
      "Calibration reports of time-of-flight mass calibrations, computed by the "
      "Tavix.CCO.Utilities components.";
  program.version = kVersionText;
  // Every declaration binds its options to a request of its own; only the chosen command's
  // `finish` sets the run.
  for (const CommandDeclaration declare : kCommands) {
    program.commands.push_back(declare(command.run));
  }
  if (ParseArguments(program, argc, argv, out) == nullptr) return ParsedCommand{};
  return command;
}

}  // namespace Tavix::Host
