// Reads "program COMMAND [OPTIONS]" against a ProgramSpec: every argument error is one line in
// the program's own words, the first one on the command line is the one reported, and a misspelt
// command or option is named with the closest real one.
//
//   const CommandSpec* command = ParseArguments(program, argc, argv, std::cout);
//   if (command == nullptr) return 0;  // --help or --version was printed
#pragma once

#include <iosfwd>
#include <string>

#include "host/cli/CommandSpec.h"

namespace Tavix::Host {

/// Walks argv[1..] in order. --help (or -h) and --version, at any option position, print the
/// help of the command they follow (or of the program) or the version to `out` and give nullptr;
/// so do "program help [COMMAND]" and "program --help COMMAND", with the command's help. "--"
/// ends the options: every argument after it is an operand, which no command takes.
/// Otherwise every option of the chosen command is taken in command-line order, the required ones
/// are checked, the command's `finish` runs, and the command is returned. Throws UsageError for
/// the first problem found: no command, an unknown command or option (with the closest real
/// ones), an option of another command, a value that is missing, empty where it may not be, or of
/// the wrong form, a flag given a value, an option given twice or with one it excludes, an
/// unexpected argument, a required option missing.
const CommandSpec* ParseArguments(const ProgramSpec& program, int argc, const char* const* argv,
                                  std::ostream& out);

/// " (see 'program command --help')", or " (see 'program --help')" without a command.
std::string HelpHint(const ProgramSpec& program, const CommandSpec* command);

}  // namespace Tavix::Host
