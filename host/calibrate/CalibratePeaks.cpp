// Gathering a calibrate run's peaks while they are read.
#include "host/calibrate/CalibratePeaks.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "host/calibrate/PeakReadAhead.h"
#include "host/io/InputFile.h"
#include "host/io/PeekedSource.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/support/Failures.h"

namespace Tavix::Host {

PeakCollector::PeakCollector(std::optional<std::vector<RawRange>> mergedRanges,
                             SortedRunConsumer* runConsumer)
    : m_runConsumer(runConsumer) {
  m_peaks.nearRanges = std::move(mergedRanges);
  if (m_peaks.nearRanges) m_membership.emplace(*m_peaks.nearRanges);
}

void PeakCollector::Add(const std::vector<Peak>& chunk) {
  const std::size_t base = m_peaks.raws.size();
  for (const Peak& peak : chunk) {
    m_peaks.raws.push_back(peak.raw);
    m_peaks.lines.Append(peak.line);
  }
  if (!m_membership) return;
  std::vector<SortedPeaks::Entry>& near = m_peaks.near;
  const std::size_t runStart = near.size();
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (m_membership->Contains(chunk[i].raw)) {
      near.push_back(SortedPeaks::Entry{chunk[i].raw, base + i});
    }
  }
  // The run is in input order: sorted by flight time alone, keeping that order among equal
  // times, it is in SortedPeaks::Before order.
  m_sorter.Sort(near, runStart, [](const SortedPeaks::Entry& e) { return e.raw; });
  if (m_runConsumer != nullptr && near.size() > runStart) {
    m_runConsumer->Consume(near.data() + runStart, near.data() + near.size());
  }
  m_runs.AddRun(near, runStart);
}

CollectedPeaks PeakCollector::Finish() && {
  m_runs.MergeAll(m_peaks.near);
  m_membership.reset();
  if (m_runConsumer != nullptr) m_runConsumer->Finish(m_peaks);
  return std::move(m_peaks);
}

CollectedPeaks ReadCalibratePeaks(const std::string& path,
                                  std::optional<std::vector<RawRange>> nearRanges,
                                  SortedRunConsumer* runConsumer, std::size_t chunkPeaks,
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
    ReadPeaksAhead(input, file.Name(), chunkPeaks,
                   [&collector](const std::vector<Peak>& chunk) { collector.Add(chunk); });
    return std::move(collector).Finish();
  } catch (const std::bad_alloc&) {
    // What was gathered is given back before the message is made.
    throw DataError(file.Name() + ": out of memory while reading the peaks");
  }
}

}  // namespace Tavix::Host
