// UsableProcessors: how many processors this process may run on.
//
//   unsigned threads = std::min(UsableProcessorCount(), 8U);
#pragma once

namespace Tavix::Host::Platform {

/// The processors the system lets this process run on: those of its affinity mask (taskset, a
/// container's CPU set, a job object), which may be far fewer than the machine has; the
/// machine's count where the mask cannot be read; at least 1. Threads beyond it only wait for
/// each other on the same processors.
unsigned UsableProcessorCount();

}  // namespace Tavix::Host::Platform
