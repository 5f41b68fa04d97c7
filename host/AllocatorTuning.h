// TuneAllocator: fixes the C library allocator's thresholds for a process that converts large
// vectors again and again, once, before its first allocation of any size.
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
