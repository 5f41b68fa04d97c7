// TuneAllocator: fixes the C library allocator's thresholds for a process that converts large
// vectors again and again, once, before its first large allocation. The benchmark process calls
// it. tavix-calib does not: on a report of 1e6 points it raised the program's peak resident size
// from 66-68 MiB to 90-93 MiB (freed blocks kept as holes in the heap) for no time gained, since
// its vectors of that size already come from the heap once one has been freed.
//
//   int main(int argc, char** argv) {
//     Tavix::Host::TuneAllocator();
//     ...
//   }
#pragma once

namespace Tavix::Host {

/// With the GNU C library: large blocks come from the heap and freed memory stays with the
/// process, so that the next vector of the same size reuses pages that are already mapped instead
/// of taking a fresh mapping and a page fault per 4 KiB. Elsewhere (another C library, Windows) it
/// does nothing. Call it once, at the start of main, before any thread is started.
void TuneAllocator() noexcept;

}  // namespace Tavix::Host
