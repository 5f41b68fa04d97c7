// Process memory from glibc's allocator statistics and /proc/self/statm.
#include <malloc.h>

#include <cstdio>

#include "hardening/ProcessMemory.h"

namespace Tavix::Testing {

std::size_t HeapInUse() { return mallinfo2().uordblks; }

long ResidentPages() {
  long size = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident;
}

}  // namespace Tavix::Testing
