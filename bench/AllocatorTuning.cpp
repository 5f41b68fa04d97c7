// TuneAllocator on the GNU C library (mallopt); a no-op for every other C library.
#include "bench/AllocatorTuning.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Tavix::Host {

#if defined(__GLIBC__)

namespace {

// glibc serves a block above its mmap threshold (128 KiB at first, raised up to 32 MiB as such
// blocks are freed) with a mapping of its own and unmaps it on free, and it gives the top of the
// heap back to the system once more than the trim threshold is free there. A vector of 1e7 masses
// (80 MB) is above any threshold it accepts, so every conversion of that size mapped new pages
// and faulted each of them in: the cost per point doubled from 1e6 points to 1e7. Serving every
// block from the heap (no mmap for large blocks) and keeping freed memory up to this limit lets
// each call reuse the pages of the last one. The cost: freed blocks stay in the heap as holes, so a
// process whose later blocks do not fit the holes of earlier ones grows (tavix-calib's peak rose by
// a third); it suits a process that allocates vectors of the same sizes again and again.
constexpr int kKeptFreeBytes = 1 << 30;  // 1 GiB
// The largest mmap threshold glibc accepts: 4 MiB times the size of a long (32 MiB on 64 bits).
constexpr int kLargestMmapThreshold = 4 * 1024 * 1024 * static_cast<int>(sizeof(long));

}  // namespace

void TuneAllocator() noexcept {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
  // Fixed at its largest value, which also stops glibc from moving it, so that should mappings be
  // allowed again (MALLOC_MMAP_MAX_ is read before main; a later mallopt) blocks up to 32 MiB
  // still come from the heap. While M_MMAP_MAX is 0 glibc maps a block only when the heap cannot
  // grow.
  mallopt(M_MMAP_THRESHOLD, kLargestMmapThreshold);
}

#else

void TuneAllocator() noexcept {}

#endif

}  // namespace Tavix::Host
