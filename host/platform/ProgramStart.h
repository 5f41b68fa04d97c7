// ProgramStart: what tavix-calib asks of the system before it reads its arguments.
//
//   int main(int argc, char** argv) {
//     std::vector<std::string> arguments = Tavix::Host::Platform::StartProgram(argc, argv);
#pragma once

#include <string>
#include <vector>

namespace Tavix::Host::Platform {

/// Makes the standard streams carry bytes as they are (no line-end translation, so reports are
/// the same bytes on every system) and returns the program's arguments in UTF-8, argv[0] first.
/// On POSIX systems the streams already do and the arguments are `argv`; on Windows they are
/// read in UTF-16 from the system, whatever the ANSI code page could hold.
std::vector<std::string> StartProgram(int argc, char** argv);

}  // namespace Tavix::Host::Platform
