// RunOnThreads: runs one function on many threads that all start at the same moment, and gathers
// what went wrong on each.
//
//   const std::vector<std::string> failures = RunOnThreads(8, [&](int thread) -> std::string {
//     return result == expected ? "" : "thread " + std::to_string(thread) + ": wrong result";
//   });
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Tavix/QMF/IException.h"

namespace Tavix::Testing {

/// Runs `work(thread)` for thread = 0 .. count - 1, each on its own thread. The threads wait at a
/// gate until all of them exist, so that their first calls overlap as much as they can. Returns
/// one entry per thread: what `work` returned (empty for success) or the exception it threw.
/// The checks are made after the join, so that threads never share a test assertion.
template <class Work>
std::vector<std::string> RunOnThreads(int count, Work work) {
  std::mutex mutex;
  std::condition_variable opened;
  int waiting = 0;
  bool open = false;
  std::vector<std::string> failures(static_cast<std::size_t>(count));
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int thread = 0; thread < count; ++thread) {
    threads.emplace_back([&, thread] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (++waiting == count) {
          open = true;
          opened.notify_all();
        } else {
          opened.wait(lock, [&] { return open; });
        }
      }
      std::string& failure = failures[static_cast<std::size_t>(thread)];
      try {
        failure = work(thread);
      } catch (const QMF::CQMFPtr<QMF::IException>& e) {
        failure = "framework exception " + e->GetId() + ": " + e->GetMessage();
      } catch (const std::exception& e) {
        failure = std::string("exception: ") + e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return failures;
}

}  // namespace Tavix::Testing
