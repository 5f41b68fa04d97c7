// The points of a calibration report, held as columns.
#include "host/report/PointTable.h"

#include <algorithm>
#include <cassert>

namespace Tavix::Host {

// Tries the run passed in, then the one after it, and searches only when neither holds the point,
// so a pass in index order never searches.
std::size_t PointLines::At(std::size_t index, std::size_t& run) const {
  assert(index < m_count);
  const auto holds = [&](std::size_t r) {
    // The range check comes first because `run + 1` may lie past the end; the last run has no
    // successor to bound it.
    return r < m_runs.size() && m_runs[r].firstIndex <= index &&
           (r + 1 == m_runs.size() || index < m_runs[r + 1].firstIndex);
  };
  if (!holds(run)) {
    if (holds(run + 1)) {
      ++run;
    } else {
      // The last run that starts at or before `index`.
      const auto after = std::upper_bound(
          m_runs.begin(), m_runs.end(), index,
          [](std::size_t wanted, const Run& candidate) { return wanted < candidate.firstIndex; });
      // The first run starts at index 0, so `after` is past begin() and the subtraction cannot
      // wrap.
      run = static_cast<std::size_t>(after - m_runs.begin()) - 1;
    }
  }
  return m_runs[run].firstLine + (index - m_runs[run].firstIndex);
}

void PointLines::clear() {
  m_runs.clear();
  // A count left standing would give the next first run a nonzero firstIndex.
  m_count = 0;
}

PointTable::PointTable(std::initializer_list<PointResult> points) {
  for (const PointResult& point : points) push_back(point);
}

PointTable::PointTable(const std::vector<PointResult>& points) {
  for (const PointResult& point : points) push_back(point);
}

PointResult PointTable::Record(std::size_t index, std::size_t line) const {
  const bool computed = index < masses.size() && index < errorsPpm.size();
  return PointResult{raws[index], referenceMasses[index], computed ? masses[index] : 0.0,
                     computed ? errorsPpm[index] : 0.0, line};
}

PointResult PointTable::operator[](std::size_t index) const {
  return Record(index, lines.At(index));
}

void PointTable::push_back(const PointResult& point) {
  AddRead(point.raw, point.referenceMass, point.line);
  masses.push_back(point.mass);
  errorsPpm.push_back(point.errorPpm);
}

void PointTable::resize(std::size_t count) {
  if (count <= size()) {
    // PointLines cannot drop lines from its end, so the kept points are appended to a new table.
    std::vector<PointResult> kept;
    for (std::size_t i = 0; i < count; ++i) kept.push_back((*this)[i]);
    *this = PointTable(kept);
    return;
  }
  // After a last line of 7, added points get 8, 9 and so on.
  std::size_t line = lines.size() == 0 ? 1 : lines.At(lines.size() - 1) + 1;
  while (size() < count) push_back(PointResult{0.0, 0.0, 0.0, 0.0, line++});
}

void PointTable::clear() { *this = PointTable(); }

PointResult PointTable::const_iterator::operator*() const {
  return m_table->Record(m_index, m_table->lines.At(m_index, m_run));
}

}  // namespace Tavix::Host
