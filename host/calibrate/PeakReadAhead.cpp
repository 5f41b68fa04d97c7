// Reading a peaks file on a second thread while the caller works on the chunks already read.
#include "host/calibrate/PeakReadAhead.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "host/platform/UsableProcessors.h"

namespace Tavix::Host {
namespace {

/// The hand-over between the reading thread and the caller: one slot for a chunk read and not
/// yet taken, the end of the file, the reader's exception, and the caller's request to stop.
class ChunkHandOver {
 public:
  /// Reader: waits until the slot is free (or the caller stopped); false when it stopped.
  bool Put(std::vector<Peak>& chunk) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_full || m_stopped; });
    if (m_stopped) return false;
    m_slot.swap(chunk);
    m_full = true;
    m_changed.notify_all();
    return true;
  }
  /// Reader: the file ended, normally (no exception) or with `error`.
  void Finish(std::exception_ptr error) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_error = std::move(error);
    m_changed.notify_all();
  }
  /// Caller: the next chunk into `chunk`; false at the end, where the reader's exception (if
  /// any) is thrown instead.
  bool Take(std::vector<Peak>& chunk) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_full || m_finished; });
    if (!m_full) {
      if (m_error) std::rethrow_exception(m_error);
      return false;
    }
    chunk.swap(m_slot);
    m_full = false;
    m_changed.notify_all();
    return true;
  }
  /// Caller: no more chunks are wanted.
  void Stop() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Peak> m_slot;
  bool m_full = false;
  bool m_finished = false;
  bool m_stopped = false;
  std::exception_ptr m_error;
};

/// Thrown inside the reading thread to leave ReadPeaksInChunks when the caller stopped.
struct ReadingStopped {};

}  // namespace

void ReadPeaksAhead(ByteSource& source, const std::string& sourceName, std::size_t chunkSize,
                    const std::function<void(const std::vector<Peak>&)>& consume) {
  if (Platform::UsableProcessorCount() == 1) {
    // On one processor a reading thread cannot run while the caller works: it would only add
    // a copy of every chunk and two thread switches per chunk to the same sequence of work.
    ReadPeaksInChunks(source, sourceName, chunkSize, consume);
    return;
  }
  ChunkHandOver handOver;
  std::thread reader([&] {
    std::exception_ptr error;
    // The slot hands back the buffer the caller consumed before, so the copies reuse two
    // buffers instead of taking fresh memory for every chunk.
    std::vector<Peak> copy;
    try {
      ReadPeaksInChunks(source, sourceName, chunkSize, [&](const std::vector<Peak>& chunk) {
        copy.assign(chunk.begin(), chunk.end());
        if (!handOver.Put(copy)) throw ReadingStopped{};
      });
    } catch (const ReadingStopped&) {
    } catch (...) {
      error = std::current_exception();
    }
    handOver.Finish(error);
  });
  // Whatever happens to the caller's work, the reader is stopped and joined before returning.
  struct JoinOnExit {
    ChunkHandOver& handOver;
    std::thread& reader;
    ~JoinOnExit() {
      handOver.Stop();
      reader.join();
    }
  } joinOnExit{handOver, reader};
  std::vector<Peak> chunk;
  while (handOver.Take(chunk)) consume(chunk);
}

}  // namespace Tavix::Host
