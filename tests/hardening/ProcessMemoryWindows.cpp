// Process memory from a walk of the C runtime's heap and the process's working set.
#include <malloc.h>
#include <windows.h>

#include <psapi.h>  // after windows.h, which it needs

#include "hardening/ProcessMemory.h"

namespace Tavix::Testing {

std::size_t HeapInUse() {
  std::size_t used = 0;
  _HEAPINFO entry{};
  entry._pentry = nullptr;
  while (_heapwalk(&entry) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) used += entry._size;
  }
  return used;
}

long ResidentPages() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return static_cast<long>(counters.WorkingSetSize / system.dwPageSize);
}

}  // namespace Tavix::Testing
