// UsableProcessors on Windows: the process's affinity mask within its processor group.
#include "host/platform/UsableProcessors.h"

#include <windows.h>

#include <bitset>
#include <thread>

namespace Tavix::Host::Platform {

unsigned UsableProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  }
  const unsigned machine = std::thread::hardware_concurrency();  // 0 when unknown
  return machine > 0 ? machine : 1U;
}

}  // namespace Tavix::Host::Platform
