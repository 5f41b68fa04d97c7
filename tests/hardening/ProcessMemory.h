// The process's memory as leak tests measure it. One form per platform: ProcessMemoryLinux.cpp
// (the allocator's statistics, /proc) and ProcessMemoryWindows.cpp (a walk of the C runtime's
// heap, the working set).
#pragma once

#include <cstddef>

namespace Tavix::Testing {

/// Bytes the C++ allocator has handed out and not taken back.
std::size_t HeapInUse();

/// Pages of the process resident in memory; 0 when it cannot be read.
long ResidentPages();

}  // namespace Tavix::Testing
