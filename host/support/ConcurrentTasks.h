// Running a few independent tasks at once, with the outcome of running them one after another.
//
//   RunConcurrently(3, [&](std::size_t task) { figure[task] = Compute(task); });
#pragma once

#include <cstddef>
#include <functional>

namespace Tavix::Host {

/// Runs task(0) … task(count − 1) at once on up to WorkerThreadCount() threads, the calling
/// thread one of them, each thread taking the next task not yet started; returns when all have
/// ended. With one usable processor, or where the system starts no more threads, the calling
/// thread runs them (all, or those left) in order. When tasks throw, the exception of the
/// lowest-numbered one is rethrown, as if the tasks had run in order and the first failure had
/// stopped them; the tasks must therefore be independent, and only read what they share.
void RunConcurrently(std::size_t count, const std::function<void(std::size_t task)>& task);

/// The threads a stage of the host spreads its work over: as many as the processors this process
/// may run on (its affinity mask: `taskset -c 0` makes it 1), at most 8.
unsigned WorkerThreadCount();

}  // namespace Tavix::Host
