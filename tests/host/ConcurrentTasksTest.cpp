// Tests of running independent tasks at once with the outcome of running them in order.
#include "host/support/ConcurrentTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Tavix::Host {
namespace {

TEST(ConcurrentTasksTest, EveryTaskRunsOnceAndItsResultIsThereAfterwards) {
  for (const std::size_t count : {0U, 1U, 2U, 3U, 9U}) {
    std::vector<std::size_t> results(count, 0);
    std::atomic<std::size_t> runs{0};
    RunConcurrently(count, [&](std::size_t task) {
      results[task] = task * task + 1;
      ++runs;
    });
    EXPECT_EQ(runs.load(), count);
    for (std::size_t task = 0; task < count; ++task) EXPECT_EQ(results[task], task * task + 1);
  }
}

// As many tasks as there are worker threads run at once: each waits until all have started,
// which only ends when they do.
TEST(ConcurrentTasksTest, AsManyTasksAsWorkerThreadsRunAtTheSameTime) {
  const std::size_t tasks = WorkerThreadCount();
  std::atomic<std::size_t> started{0};
  RunConcurrently(tasks, [&](std::size_t) {
    ++started;
    while (started.load() < tasks) std::this_thread::yield();
  });
  EXPECT_EQ(started.load(), tasks);
}

// More tasks than threads: a thread that is done takes the next one; none is left out or run
// twice, and no more of them run at once than there are worker threads.
TEST(ConcurrentTasksTest, MoreTasksThanWorkerThreadsShareTheThreads) {
  const std::size_t tasks = 4 * WorkerThreadCount() + 3;
  std::vector<int> runs(tasks, 0);
  std::atomic<std::size_t> running{0};
  std::atomic<std::size_t> mostAtOnce{0};
  RunConcurrently(tasks, [&](std::size_t task) {
    const std::size_t now = ++running;
    std::size_t most = mostAtOnce.load();
    while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++runs[task];
    --running;
  });
  for (std::size_t task = 0; task < tasks; ++task) EXPECT_EQ(runs[task], 1) << task;
  EXPECT_LE(mostAtOnce.load(), std::size_t{WorkerThreadCount()});
}

// As if they had run in order and the first failure had stopped them: the lowest-numbered
// task's exception, whichever thread failed first, and only after every task has ended.
TEST(ConcurrentTasksTest, TheFailureOfTheLowestNumberedFailingTaskIsRethrown) {
  const std::vector<std::vector<bool>> kFailing = {
      {true, false, false}, {false, true, true}, {false, false, true}, {true, true, true}};
  for (const std::vector<bool>& failing : kFailing) {
    std::atomic<std::size_t> ended{0};
    std::size_t expected = 0;
    while (!failing[expected]) ++expected;
    try {
      RunConcurrently(failing.size(), [&](std::size_t task) {
        // Later tasks fail sooner, so that the first failure in time is not the first in order.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * (failing.size() - task)));
        ++ended;
        if (failing[task]) throw std::runtime_error("task " + std::to_string(task));
      });
      FAIL() << "no failure came through";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "task " + std::to_string(expected));
      EXPECT_EQ(ended.load(), failing.size());
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
