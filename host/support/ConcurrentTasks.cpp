// Running a few independent tasks at once, with the outcome of running them one after another.
#include "host/support/ConcurrentTasks.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace Tavix::Host {
namespace {

constexpr unsigned kMaxWorkerThreads = 8;

}  // namespace

void RunConcurrently(std::size_t count, const std::function<void(std::size_t task)>& task) {
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](std::size_t index) {
    try {
      task(index);
    } catch (...) {
      failures[index] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::size_t started = 1;  // tasks [1, started) run on threads
  try {
    threads.reserve(count > 0 ? count - 1 : 0);
    for (; started < count; ++started) threads.emplace_back(run, started);
  } catch (const std::system_error&) {
    // No more threads: the caller runs the rest.
  } catch (const std::bad_alloc&) {
  }
  if (count > 0) run(0);
  for (std::size_t index = started; index < count; ++index) run(index);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

unsigned WorkerThreadCount() {
  const unsigned hardware = std::thread::hardware_concurrency();  // 0 when unknown
  return std::clamp(hardware, 1U, kMaxWorkerThreads);
}

}  // namespace Tavix::Host
