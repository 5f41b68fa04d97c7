// The points of a calibration report, held as columns: the flight times and reference masses as
// the file gave them, and the calibrated masses and ppm errors the components computed. Columns
// are what the components take (one vector of raw values, one of reference masses), so the
// report hands them over without copying a table of a million points.
//
//   PointTable table = ReadPoints("mix.csv");
//   components.utilities->GetMassErrorStdDev(chain, table.raws, table.referenceMasses);
//   for (const PointResult point : table) { ... point.line ... }
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace Tavix::Host {

/// One point of the report.
struct PointResult {
  double raw = 0.0;            // flight time, ns
  double referenceMass = 0.0;  // m/z, Da
  double mass = 0.0;           // m/z the chain gives for `raw`, Da
  double errorPpm = 0.0;       // (mass - referenceMass) / referenceMass * 1e6
  std::size_t line = 0;        // line of the points file
};

/// The file lines of a table's points, kept as runs of consecutive lines: a points file without
/// blank or comment lines between its points is one run however long it is, and a line number is
/// only needed for the few points a message names.
class PointLines {
 public:
  /// Adds the line of the next point; lines grow from point to point. Inline: readers call it
  /// once a point.
  void Append(std::size_t line) {
    if (m_runs.empty() || line != m_runs.back().firstLine + (m_count - m_runs.back().firstIndex)) {
      m_runs.push_back(Run{m_count, line});
    }
    ++m_count;
  }
  /// The line of point `index` (< size()).
  std::size_t At(std::size_t index) const {
    std::size_t run = 0;
    return At(index, run);
  }
  /// The same, starting from run `run` (the run of an earlier call), which it updates: points
  /// visited in order find their run at once.
  std::size_t At(std::size_t index, std::size_t& run) const;
  std::size_t size() const { return m_count; }
  void clear();

 private:
  struct Run {
    std::size_t firstIndex;  // the run's first point
    std::size_t firstLine;   // and its line
  };
  std::vector<Run> m_runs;
  std::size_t m_count = 0;
};

/// The report's points, column by column; every column but `lines` is indexed by point. `masses`
/// and `errorsPpm` are empty until the report computed them (a point then reads 0 for both).
struct PointTable {
  std::vector<double> raws;             // flight times, ns
  std::vector<double> referenceMasses;  // m/z, Da
  std::vector<double> masses;           // m/z the chain gives, Da
  std::vector<double> errorsPpm;        // ppm
  PointLines lines;

  PointTable() = default;
  /// A table of whole points, as a test builds one.
  PointTable(std::initializer_list<PointResult> points);
  explicit PointTable(const std::vector<PointResult>& points);

  std::size_t size() const { return raws.size(); }
  bool empty() const { return raws.empty(); }
  /// Point `index` as one record.
  PointResult operator[](std::size_t index) const;
  /// Adds a point read from the file, before masses and errors are computed.
  void AddRead(double raw, double referenceMass, std::size_t line) {
    raws.push_back(raw);
    referenceMasses.push_back(referenceMass);
    lines.Append(line);
  }
  /// Adds a whole point; the table must hold masses and errors for all its points, or none.
  void push_back(const PointResult& point);
  /// Keeps the first `count` points, or adds points of zeros (lines after the last).
  void resize(std::size_t count);
  void clear();

  /// Point `index` as one record, at file line `line`.
  PointResult Record(std::size_t index, std::size_t line) const;

  /// The points in order, each as a record (the line found once per run, not per point).
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PointResult;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PointResult;

    const_iterator(const PointTable* table, std::size_t index) : m_table(table), m_index(index) {}
    PointResult operator*() const;
    const_iterator& operator++() {
      ++m_index;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
    bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

   private:
    const PointTable* m_table;
    std::size_t m_index;
    mutable std::size_t m_run = 0;  // where the line of the last point read was found
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
};

}  // namespace Tavix::Host
