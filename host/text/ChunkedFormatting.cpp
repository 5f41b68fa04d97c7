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

/// One run of FormatInChunks with workers. The calling thread writes chunk after chunk; each
/// worker formats its own chunks into its own two slots, a chunk only once the one before it in
/// that slot has been written (so at most `slots` chunks ahead of the one the caller writes). The
/// destructor stops and joins the workers, also when the caller leaves by an exception.
class ChunkRun {
 public:
  ChunkRun(std::size_t count, const ChunkFormatter& format, const ChunkPlan& plan)
      : m_count(count),
        m_chunkItems(std::max<std::size_t>(plan.chunkItems, 1)),
        m_chunkCount((count + m_chunkItems - 1) / m_chunkItems),
        m_format(format),
        m_slots(static_cast<std::size_t>(plan.threads) * kChunksInFlightPerThread),
        m_roomFreed(plan.threads) {}
  ChunkRun(const ChunkRun&) = delete;
  ChunkRun& operator=(const ChunkRun&) = delete;
  ~ChunkRun() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    WakeAllWorkers();
    for (std::thread& worker : m_workers) worker.join();
  }

  /// Starts up to `threads` workers; returns how many run (fewer when the system has no more).
  /// Worker w formats chunks w, w + n, w + 2n, ... of the n that run, each into one of its own
  /// two slots in turn: a slot's piece is written by one thread only, so its memory stays in
  /// that thread's cache instead of moving between processors from chunk to chunk.
  std::size_t Start(unsigned threads) {
    try {
      for (unsigned i = 0; i < threads; ++i) {
        const std::size_t worker = m_workers.size();
        m_workers.emplace_back([this, worker] { Work(worker); });
      }
    } catch (const std::system_error&) {
      // The workers that started do the work; with none, the caller formats alone.
    }
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_started = m_workers.size();
    }
    WakeAllWorkers();
    return m_workers.size();
  }

  void WriteInOrder(BufferedOutput& output) {
    for (std::size_t chunk = 0; chunk < m_chunkCount; ++chunk) {
      Slot& slot = m_slots[SlotOf(chunk)];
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
      // The chunk that takes this slot next is the same worker's.
      m_roomFreed[chunk % m_started].notify_one();
    }
  }

 private:
  struct Slot {
    BufferedOutput piece;  // no stream: the chunk's text
    bool ready = false;    // formatted, not yet written
  };

  /// The slot of `chunk` among the m_started workers' own ones.
  std::size_t SlotOf(std::size_t chunk) const {
    return (chunk % m_started) * kChunksInFlightPerThread +
           (chunk / m_started) % kChunksInFlightPerThread;
  }

  void WakeAllWorkers() {
    for (std::condition_variable& room : m_roomFreed) room.notify_all();
  }

  void Work(std::size_t worker) {
    std::condition_variable& roomFreed = m_roomFreed[worker];
    std::unique_lock<std::mutex> lock(m_mutex);
    roomFreed.wait(lock, [&] { return m_stop || m_started != 0; });
    // This worker's chunks; a slot is free again once the chunk before in it is written.
    for (std::size_t chunk = worker; chunk < m_chunkCount; chunk += m_started) {
      const std::size_t inFlight = m_started * kChunksInFlightPerThread;
      roomFreed.wait(lock, [&] { return m_stop || chunk < m_written + inFlight; });
      if (m_stop) return;
      Slot& slot = m_slots[SlotOf(chunk)];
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
        lock.unlock();
        WakeAllWorkers();
        lock.lock();
      }
      if (!failed) {
        lock.lock();
        slot.ready = true;
      }
      m_chunkDone.notify_one();  // only the caller waits for chunks
      if (failed) return;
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
  std::vector<std::condition_variable> m_roomFreed;  // per worker: its slot written, or a stop
  std::size_t m_started = 0;  // workers running; 0 until all have been started
  std::size_t m_written = 0;  // chunks the caller has written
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
