// tavix-calib: calibration reports through the Tavix.CCO.Utilities components.
#include <csignal>
#include <iostream>

#include "host/HostMain.h"

int main(int argc, char** argv) {
  // A closed pipe (tavix-calib ... | head) shows up as a failed write, not as a killed process.
  std::signal(SIGPIPE, SIG_IGN);
  return Tavix::Host::RunHost(argc, argv, std::cout, std::cerr);
}
