// Formatting a long run of items on several threads, written out in their order.
#include "host/text/ChunkedFormatting.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/support/ConcurrentTasks.h"

namespace Tavix::Host {
namespace {

constexpr std::size_t kDefaultParallelFrom = 16384;
constexpr std::size_t kDefaultChunkItems = 1024;
/// Chunks in flight per worker: one being formatted, one formatted and waiting to be written.
constexpr std::size_t kChunksInFlightPerThread = 2;

/// One run of FormatInChunks with workers. The calling thread writes chunk after chunk; a
/// worker takes the next chunk only while it is fewer than `slots` ahead of the one the caller
/// writes, so that chunk c always goes into slot c % slots, which the caller has emptied. The
/// destructor stops and joins the workers, also when the caller leaves by an exception.
class ChunkRun {
 public:
  ChunkRun(std::size_t count, const ChunkFormatter& format, const ChunkPlan& plan)
      : m_count(count),
        m_chunkItems(std::max<std::size_t>(plan.chunkItems, 1)),
        m_chunkCount((count + m_chunkItems - 1) / m_chunkItems),
        m_format(format),
        m_slots(static_cast<std::size_t>(plan.threads) * kChunksInFlightPerThread) {}
  ChunkRun(const ChunkRun&) = delete;
  ChunkRun& operator=(const ChunkRun&) = delete;
  ~ChunkRun() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_roomFreed.notify_all();
    for (std::thread& worker : m_workers) worker.join();
  }

  /// Starts up to `threads` workers; returns how many run (fewer when the system has no more).
  std::size_t Start(unsigned threads) {
    try {
      for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // The workers that started do the work; with none, the caller formats alone.
    }
    return m_workers.size();
  }

  void WriteInOrder(BufferedOutput& output) {
    for (std::size_t chunk = 0; chunk < m_chunkCount; ++chunk) {
      Slot& slot = m_slots[chunk % m_slots.size()];
      std::unique_lock<std::mutex> lock(m_mutex);
      m_chunkDone.wait(lock, [&] { return m_stop || slot.ready; });
      if (m_failure) std::rethrow_exception(m_failure);
      lock.unlock();
      // The slot is the caller's alone until `ready` is cleared under the lock.
      output.Append(slot.piece.Text());
      lock.lock();
      slot.ready = false;
      ++m_written;
      lock.unlock();
      m_roomFreed.notify_one();  // one slot more: one worker can go on
    }
  }

 private:
  struct Slot {
    BufferedOutput piece;  // no stream: the chunk's text
    bool ready = false;    // formatted, not yet written
  };

  void Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_roomFreed.wait(lock, [&] {
        return m_stop || m_next >= m_chunkCount || m_next < m_written + m_slots.size();
      });
      if (m_stop || m_next >= m_chunkCount) {
        lock.unlock();
        m_roomFreed.notify_one();  // pass on the wake-up this worker may have taken
        return;
      }
      const std::size_t chunk = m_next++;
      Slot& slot = m_slots[chunk % m_slots.size()];
      lock.unlock();
      bool failed = false;
      try {
        slot.piece.Clear();
        const std::size_t first = chunk * m_chunkItems;
        m_format(first, std::min(m_count, first + m_chunkItems), slot.piece);
      } catch (...) {
        failed = true;
        lock.lock();
        if (!m_failure) m_failure = std::current_exception();
        m_stop = true;
        m_roomFreed.notify_all();
      }
      if (!failed) {
        lock.lock();
        slot.ready = true;
      }
      m_chunkDone.notify_one();  // only the caller waits for chunks
    }
  }

  const std::size_t m_count;
  const std::size_t m_chunkItems;
  const std::size_t m_chunkCount;
  const ChunkFormatter& m_format;
  std::vector<Slot> m_slots;
  std::vector<std::thread> m_workers;

  std::mutex m_mutex;
  std::condition_variable m_chunkDone;  // a chunk formatted, or a failure: the caller waits
  std::condition_variable m_roomFreed;  // a chunk written, or a stop: the workers wait
  std::size_t m_next = 0;               // the next chunk a worker takes
  std::size_t m_written = 0;            // chunks the caller has written
  bool m_stop = false;
  std::exception_ptr m_failure;
};

}  // namespace

ChunkPlan DefaultChunkPlan() {
  ChunkPlan plan;
  plan.parallelFrom = kDefaultParallelFrom;
  plan.chunkItems = kDefaultChunkItems;
  plan.threads = WorkerThreadCount();
  return plan;
}

void FormatInChunks(std::size_t count, const ChunkFormatter& format, BufferedOutput& output,
                    const ChunkPlan& plan) {
  if (plan.threads >= 2 && count >= plan.parallelFrom && count > plan.chunkItems) {
    ChunkRun run(count, format, plan);
    if (run.Start(plan.threads) > 0) {
      run.WriteInOrder(output);
      return;
    }
  }
  format(0, count, output);
}

}  // namespace Tavix::Host
