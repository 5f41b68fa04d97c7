// tavix-calib: calibration reports through the Tavix.CCO.Utilities components.
#include <csignal>
#include <iostream>

#include "host/AllocatorTuning.h"
#include "host/HostMain.h"

int main(int argc, char** argv) {
  // Before the first large allocation: the point table and the mass vectors of a large file reuse
  // the heap's pages instead of mapping fresh ones each time.
  Tavix::Host::TuneAllocator();
  // A closed pipe (tavix-calib ... | head) shows up as a failed write, not as a killed process.
  std::signal(SIGPIPE, SIG_IGN);
  return Tavix::Host::RunHost(argc, argv, std::cout, std::cerr);
}
