// Heap-allocation counting for the benchmarks: the binary replaces the global operator new, and
// every module it loads binds to that replacement, so a count covers the modules' allocations too.
//
//   const std::uint64_t before = Tavix::Bench::ThreadAllocationCount();
//   utilities->GetInnermostTransformator(chain);
//   const std::uint64_t made = Tavix::Bench::ThreadAllocationCount() - before;
#pragma once

#include <cstdint>

namespace Tavix::Bench {

/// Allocations made so far by the calling thread through any form of operator new (plain,
/// array, nothrow, aligned). The count is per thread so that counting never contends.
std::uint64_t ThreadAllocationCount() noexcept;

}  // namespace Tavix::Bench
