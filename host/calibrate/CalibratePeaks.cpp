// Gathering a calibrate run's peaks while they are read.
#include "host/calibrate/CalibratePeaks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "host/calibrate/PeakReadAhead.h"
#include "host/io/InputFile.h"
#include "host/io/PeekedSource.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/support/ConcurrentTasks.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

/// The final sort of the near peaks deals them into this many buckets per peak over the span of
/// their ranges: the ranges cover only part of the span, so a few peaks share a bucket.
constexpr std::size_t kNearBucketsPerPeak = 2;

/// The estimate of a file's peaks from its size and its first chunk is raised by one part in
/// this many: the reading thread may be a chunk ahead, so the bytes read overstate the chunk's.
constexpr std::uint64_t kEstimateMarginDivisor = 8;

/// A source that counts the bytes read through it, for estimating how many peaks a file of known
/// size holds. The count may be read from another thread than the reading one.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& source) : m_source(source) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    const std::size_t count = m_source.Read(buffer, capacity);
    m_read.fetch_add(count, std::memory_order_relaxed);
    return count;
  }
  std::uint64_t SizeHint() const override { return m_source.SizeHint(); }
  std::uint64_t BytesRead() const { return m_read.load(std::memory_order_relaxed); }

 private:
  ByteSource& m_source;
  std::atomic<std::uint64_t> m_read{0};
};

}  // namespace

PeakCollector::PeakCollector(std::optional<std::vector<RawRange>> mergedRanges,
                             NearPeaksConsumer* runConsumer)
    : m_runConsumer(runConsumer) {
  m_peaks.lowestRaw = std::numeric_limits<double>::infinity();
  m_peaks.highestRaw = -std::numeric_limits<double>::infinity();
  m_peaks.nearRanges = std::move(mergedRanges);
  if (m_peaks.nearRanges) m_membership.emplace(*m_peaks.nearRanges);
}

void PeakCollector::Add(const std::vector<Peak>& chunk) {
  const std::size_t base = m_peaks.raws.size();
  m_peaks.raws.resize(base + chunk.size());
  double* const raws = m_peaks.raws.data() + base;
  double lowest = m_peaks.lowestRaw;
  double highest = m_peaks.highestRaw;
  // One pass over the chunk (larger than a core's own cache). With ranges, every peak is also
  // written to the scratch and the count advanced only for a near one: whether a peak is near is
  // as good as random (about one in ten in a dense list), and a branch on it would be
  // mispredicted that often.
  const bool sorting = m_membership.has_value();
  m_scratch.resize(sorting ? chunk.size() : 0);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const double raw = chunk[i].raw;
    raws[i] = raw;
    lowest = std::min(lowest, raw);
    highest = std::max(highest, raw);
    m_peaks.lines.Append(chunk[i].line);
    if (sorting) {
      m_scratch[kept] = SortedPeaks::Entry{raw, base + i};
      kept += m_membership->Contains(raw) ? 1 : 0;
    }
  }
  m_peaks.lowestRaw = lowest;
  m_peaks.highestRaw = highest;
  if (!sorting) return;
  std::vector<SortedPeaks::Entry>& near = m_peaks.near;
  const std::size_t runStart = near.size();
  near.insert(near.end(), m_scratch.begin(), m_scratch.begin() + static_cast<std::ptrdiff_t>(kept));
  if (m_runConsumer != nullptr && near.size() > runStart) {
    m_runConsumer->Consume(near.data() + runStart, near.data() + near.size());
  }
}

void PeakCollector::ReserveFor(std::size_t count) {
  try {
    m_peaks.raws.reserve(count);
    if (!m_membership || m_peaks.raws.empty()) return;
    const auto near = static_cast<std::size_t>(static_cast<double>(m_peaks.near.size()) *
                                               static_cast<double>(count) /
                                               static_cast<double>(m_peaks.raws.size()));
    m_peaks.near.reserve(near);
    if (m_runConsumer != nullptr) m_runConsumer->ReserveFor(near);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

CollectedPeaks PeakCollector::Finish() && {
  m_membership.reset();
  // The near peaks' sort and the consumer's finish share nothing they write: on two threads
  // where there are processors for them.
  const std::size_t tasks = m_runConsumer != nullptr ? 2 : 1;
  RunConcurrently(tasks, [this](std::size_t task) {
    if (task == 1) {
      m_runConsumer->Finish(m_peaks);
      return;
    }
    std::vector<SortedPeaks::Entry>& near = m_peaks.near;
    if (near.empty()) return;
    // Every near peak lies inside the ranges, so between the first's low and the last's high.
    const EvenBuckets buckets(m_peaks.nearRanges->front().low, m_peaks.nearRanges->back().high,
                              kNearBucketsPerPeak * near.size());
    BucketSort().Sort(
        near, buckets.Count(), [&buckets](const SortedPeaks::Entry& e) { return buckets(e.raw); },
        [](const SortedPeaks::Entry& a, const SortedPeaks::Entry& b) {
          return SortedPeaks::Before(a, b);
        });
  });
  return std::move(m_peaks);
}

CollectedPeaks ReadCalibratePeaks(const std::string& path,
                                  std::optional<std::vector<RawRange>> nearRanges,
                                  NearPeaksConsumer* runConsumer, std::size_t chunkPeaks,
                                  const MzmlPeakSelection& mzml) {
  InputFile file(path);
  PeekedSource input(file, kFormatSniffBytes);
  const bool isMzml = LooksLikeMzml(input.Head());
  if (!isMzml && !mzml.spectrum.empty()) {
    throw UsageError("--spectrum: " + file.Name() + " is no mzML file");
  }
  if (!isMzml && mzml.flightTimesInMzArray) {
    throw UsageError("--flight-times-in-mz-array: " + file.Name() + " is no mzML file");
  }
  try {
    PeakCollector collector(std::move(nearRanges), runConsumer);
    if (isMzml) {
      // The spectrum's peaks in the chunks a peaks file of the same peaks gives.
      const std::vector<Peak> peaks = ReadMzmlPeaks(input, file.Name(), mzml);
      std::vector<Peak> chunk;
      for (std::size_t first = 0; first < peaks.size(); first += chunkPeaks) {
        chunk.assign(peaks.begin() + static_cast<std::ptrdiff_t>(first),
                     peaks.begin() +
                         static_cast<std::ptrdiff_t>(std::min(peaks.size(), first + chunkPeaks)));
        collector.Add(chunk);
      }
      return std::move(collector).Finish();
    }
    CountingSource counted(input);
    const std::uint64_t size = counted.SizeHint();
    bool reserved = false;
    ReadPeaksAhead(counted, file.Name(), chunkPeaks, [&](const std::vector<Peak>& chunk) {
      collector.Add(chunk);
      const std::uint64_t read = counted.BytesRead();
      if (reserved || size == 0 || read == 0 || read >= size) return;
      // The flight times get room for the whole file at once, not copied while they grow.
      reserved = true;
      const auto estimate = static_cast<double>(collector.Count()) * static_cast<double>(size) /
                            static_cast<double>(read);
      collector.ReserveFor(static_cast<std::size_t>(
          estimate + estimate / static_cast<double>(kEstimateMarginDivisor)));
    });
    return std::move(collector).Finish();
  } catch (const std::bad_alloc&) {
    // What was gathered is given back before the message is made.
    throw DataError(file.Name() + ": out of memory while reading the peaks");
  }
}

}  // namespace Tavix::Host
