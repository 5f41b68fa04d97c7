// tavix-calib: calibration reports through the Tavix.CCO.Utilities components.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostMain.h"
#include "host/platform/ExitSignals.h"
#include "host/platform/ProgramStart.h"

int main(int argc, char** argv) {
  // Standard streams carry the report's bytes as they are; the arguments are UTF-8.
  std::vector<std::string> arguments = Tavix::Host::Platform::StartProgram(argc, argv);
  std::vector<char*> argumentPointers;
  for (std::string& argument : arguments) argumentPointers.push_back(argument.data());
  argumentPointers.push_back(nullptr);
  // A signal that stops the program removes its temporary files first; a closed pipe
  // (tavix-calib ... | head) ends it quietly by SIGPIPE, as it does other tools.
  Tavix::Host::Platform::InstallExitSignalHandlers();
  return Tavix::Host::RunHost(static_cast<int>(arguments.size()), argumentPointers.data(),
                              std::cout, std::cerr);
}
