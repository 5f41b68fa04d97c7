// StartProgram on POSIX systems: streams carry bytes already, and the arguments are argv.
#include "host/platform/ProgramStart.h"

namespace Tavix::Host::Platform {

std::vector<std::string> StartProgram(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace Tavix::Host::Platform
