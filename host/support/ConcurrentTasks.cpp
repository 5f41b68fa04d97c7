// Running a few independent tasks at once, with the outcome of running them one after another.
#include "host/support/ConcurrentTasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "host/platform/UsableProcessors.h"

namespace Tavix::Host {
namespace {

constexpr unsigned kMaxWorkerThreads = 8;

}  // namespace

void RunConcurrently(std::size_t count, const std::function<void(std::size_t task)>& task) {
  std::vector<std::exception_ptr> failures(count);
  // Tasks are taken in order by whichever thread is free: with fewer processors than tasks, a
  // thread per task would only make them wait for each other.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t index = next++; index < count; index = next++) {
      try {
        task(index);
      } catch (...) {
        failures[index] = std::current_exception();
      }
    }
  };
  const std::size_t threadCount = std::min<std::size_t>(count, WorkerThreadCount());
  std::vector<std::thread> threads;
  try {
    threads.reserve(threadCount > 0 ? threadCount - 1 : 0);
    while (threads.size() + 1 < threadCount) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads: those that started and the caller take the rest.
  } catch (const std::bad_alloc&) {
  }
  work();
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

unsigned WorkerThreadCount() {
  return std::clamp(Platform::UsableProcessorCount(), 1U, kMaxWorkerThreads);
}

}  // namespace Tavix::Host
