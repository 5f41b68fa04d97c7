// tavix-calib: calibration reports through the Tavix.CCO.Utilities components.
#include <iostream>

#include "host/AllocatorTuning.h"
#include "host/HostMain.h"
#include "host/platform/ExitSignals.h"

int main(int argc, char** argv) {
  // Before the first large allocation: the point table and the mass vectors of a large file reuse
  // the heap's pages instead of mapping fresh ones each time.
  Tavix::Host::TuneAllocator();
  // A signal that stops the program removes its temporary files first; a closed pipe
  // (tavix-calib ... | head) ends it quietly by SIGPIPE, as it does other tools.
  Tavix::Host::Platform::InstallExitSignalHandlers();
  return Tavix::Host::RunHost(argc, argv, std::cout, std::cerr);
}
