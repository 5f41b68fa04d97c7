// Tests of how many processors the host counts on: the affinity mask, not the machine.
#include "host/platform/UsableProcessors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstddef>
#include <vector>

#include "host/support/ConcurrentTasks.h"

namespace Tavix::Host {
namespace {

#if defined(__linux__)
/// Restricts the calling thread (which the mask of the process is read from) to its first
/// allowed processor while it lives, as `taskset -c N` does for a whole program.
class OneProcessorOnly {
 public:
  OneProcessorOnly() {
    if (sched_getaffinity(0, sizeof m_saved, &m_saved) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &m_saved)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        m_restricted = sched_setaffinity(0, sizeof one, &one) == 0;
        return;
      }
    }
  }
  ~OneProcessorOnly() {
    if (m_restricted) sched_setaffinity(0, sizeof m_saved, &m_saved);
  }
  OneProcessorOnly(const OneProcessorOnly&) = delete;
  OneProcessorOnly& operator=(const OneProcessorOnly&) = delete;
  bool Restricted() const { return m_restricted; }

 private:
  cpu_set_t m_saved{};
  bool m_restricted = false;
};

TEST(UsableProcessorsTest, AProcessPinnedToOneProcessorCountsOneAndRunsItsTasksOnOneThread) {
  const unsigned before = Platform::UsableProcessorCount();
  {
    const OneProcessorOnly pinned;
    ASSERT_TRUE(pinned.Restricted());
    EXPECT_EQ(Platform::UsableProcessorCount(), 1U);
    EXPECT_EQ(WorkerThreadCount(), 1U);
    // On one processor the tasks run in order on the calling thread.
    std::vector<std::size_t> order;
    RunConcurrently(5, [&](std::size_t task) { order.push_back(task); });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  }
  EXPECT_EQ(Platform::UsableProcessorCount(), before);
}
#endif

TEST(UsableProcessorsTest, TheCountIsAtLeastOneAndTheWorkersAtMostEight) {
  EXPECT_GE(Platform::UsableProcessorCount(), 1U);
  EXPECT_GE(WorkerThreadCount(), 1U);
  EXPECT_LE(WorkerThreadCount(), 8U);
  EXPECT_LE(WorkerThreadCount(), Platform::UsableProcessorCount());
}

}  // namespace
}  // namespace Tavix::Host
