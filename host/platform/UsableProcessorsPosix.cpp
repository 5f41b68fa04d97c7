// UsableProcessors on POSIX systems: the scheduler's affinity mask where the system has one.
#include "host/platform/UsableProcessors.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace Tavix::Host::Platform {

unsigned UsableProcessorCount() {
#if defined(__linux__)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned machine = std::thread::hardware_concurrency();  // 0 when unknown
  return machine > 0 ? machine : 1U;
}

}  // namespace Tavix::Host::Platform
