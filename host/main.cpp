// tavix-calib: calibration reports through the Tavix.CCO.Utilities components.
#include <iostream>

#include "host/HostMain.h"
#include "host/platform/ExitSignals.h"

int main(int argc, char** argv) {
  // A signal that stops the program removes its temporary files first; a closed pipe
  // (tavix-calib ... | head) ends it quietly by SIGPIPE, as it does other tools.
  Tavix::Host::Platform::InstallExitSignalHandlers();
  return Tavix::Host::RunHost(argc, argv, std::cout, std::cerr);
}
