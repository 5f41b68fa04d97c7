// The help texts of a program of several commands, written from its ProgramSpec.
//
//   std::cout << FormatProgramHelp(program);                 // usage, commands, --help, --version
//   std::cout << FormatCommandHelp(program, program.commands[0]);  // usage and every option
#pragma once

#include <string>

#include "host/cli/CommandSpec.h"

namespace Tavix::Host {

/// Width of the help's lines: a terminal's customary 80 columns.
inline constexpr std::size_t kHelpWidth = 80;

/// The program's usage, summary, commands with their summaries and the built-in options.
std::string FormatProgramHelp(const ProgramSpec& program);

/// The command's usage line (required options bare, the others in brackets), its summary, and
/// each option with its value name and its own description, wrapped to kHelpWidth.
std::string FormatCommandHelp(const ProgramSpec& program, const CommandSpec& command);

}  // namespace Tavix::Host
