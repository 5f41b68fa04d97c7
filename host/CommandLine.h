// The command line of tavix-calib: its command table, --help and --version.
//
// Adding a command (host/types/ is the smallest example):
//  1. a folder host/<command>/ whose <Command>Command.h declares a request struct,
//     `CommandSpec Declare<Command>Command(Request&, std::function<void()> chosen)` (each option
//     fills the request as it is read, shared options come from CommonOptions.h; `chosen` becomes
//     the CommandSpec's `finish`, or is called at its end) and
//     `int Run<Command>Command(const Request&, std::ostream& out, const WarningSink& warn)`;
//  2. its .cpp files in TavixCalibHost's list in host/CMakeLists.txt;
//  3. one line in kCommands of CommandLine.cpp, where the help lists it;
//  4. its tests in tests/<command>/ (or tests/host/), and a line for it in CommandLineTest's
//     table of mistakes worded alike.
// Help, usage, suggestions for misspelt names and every argument error come from the declaration.
#pragma once

#include <functional>
#include <iosfwd>

#include "host/support/Warnings.h"

namespace Tavix::Host {

/// The text --version prints.
inline constexpr const char* kVersionText = "tavix-calib 2.1.73.0";

/// The chosen command with its options read, ready to run: it prints to `out`, hands its
/// warnings to `warn` and returns the exit code.
using CommandRun = std::function<int(std::ostream& out, const WarningSink& warn)>;

/// What the command line asks for: a command to run, or nothing more (after --help, --version).
struct ParsedCommand {
  CommandRun run;  // empty when there is nothing more to do
};

/// Parses `argv`. --help and --version print to `out` and give an empty `run`. Every other problem
/// throws UsageError with one line in the program's words, the first problem on the command line
/// first: an unknown or misspelt command or option (named with the closest real one), a missing,
/// empty or malformed value, an option given twice or with one it excludes, an unexpected
/// argument; then what the chosen command checks once its options are all read.
ParsedCommand ParseCommandLine(int argc, const char* const* argv, std::ostream& out);

}  // namespace Tavix::Host
