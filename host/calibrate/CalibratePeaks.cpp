// Gathering a calibrate run's peaks while they are read.
#include "host/calibrate/CalibratePeaks.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

#include "host/HostErrors.h"
#include "host/InputFile.h"
#include "host/calibrate/PeakReadAhead.h"

namespace Tavix::Host {

PeakCollector::PeakCollector(std::optional<std::vector<RawRange>> mergedRanges) {
  m_peaks.nearRanges = std::move(mergedRanges);
  if (m_peaks.nearRanges) m_membership.emplace(*m_peaks.nearRanges);
}

void PeakCollector::Add(const std::vector<Peak>& chunk) {
  const std::size_t base = m_peaks.raws.size();
  for (const Peak& peak : chunk) {
    m_peaks.raws.push_back(peak.raw);
    m_peaks.lines.push_back(peak.line);
  }
  if (!m_membership) return;
  std::vector<SortedPeaks::Entry>& near = m_peaks.near;
  const std::size_t runStart = near.size();
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (m_membership->Contains(chunk[i].raw)) {
      near.push_back(SortedPeaks::Entry{chunk[i].raw, base + i});
    }
  }
  if (near.size() == runStart) return;
  std::sort(near.begin() + static_cast<std::ptrdiff_t>(runStart), near.end(),
            &SortedPeaks::Before);
  m_runStarts.push_back(runStart);
  // Keep the runs' sizes falling from the first to the last, as a binary counter does.
  while (m_runStarts.size() >= 2) {
    const std::size_t last = near.size() - m_runStarts.back();
    const std::size_t before = m_runStarts.back() - m_runStarts[m_runStarts.size() - 2];
    if (last < before) break;
    MergeLastRuns();
  }
}

void PeakCollector::MergeLastRuns() {
  std::vector<SortedPeaks::Entry>& near = m_peaks.near;
  const auto middle = near.begin() + static_cast<std::ptrdiff_t>(m_runStarts.back());
  m_runStarts.pop_back();
  const auto first = near.begin() + static_cast<std::ptrdiff_t>(m_runStarts.back());
  std::inplace_merge(first, middle, near.end(), &SortedPeaks::Before);
}

CollectedPeaks PeakCollector::Finish() && {
  while (m_runStarts.size() >= 2) MergeLastRuns();
  m_membership.reset();
  return std::move(m_peaks);
}

CollectedPeaks ReadCalibratePeaks(const std::string& path,
                                  std::optional<std::vector<RawRange>> nearRanges) {
  InputFile file(path);
  try {
    PeakCollector collector(std::move(nearRanges));
    ReadPeaksAhead(file, file.Name(), kCalibrateChunkPeaks,
                   [&collector](const std::vector<Peak>& chunk) { collector.Add(chunk); });
    return std::move(collector).Finish();
  } catch (const std::bad_alloc&) {
    // What was gathered is given back before the message is made.
    throw DataError(file.Name() + ": out of memory while reading the peaks");
  }
}

}  // namespace Tavix::Host
