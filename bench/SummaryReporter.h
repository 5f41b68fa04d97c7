// SummaryReporter: the console report of Google Benchmark, followed by a summary of every goal
// of the suite (ratios against floors, allocations per call, thread scaling) and what was
// skipped, so that one run gives the whole table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tavix::Bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  using benchmark::ConsoleReporter::ConsoleReporter;

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& reports) override;
  void Finalize() override;

 private:
  /// What the summary keeps of one run.
  struct Entry {
    std::string name;         // full benchmark name
    std::string scalingName;  // name without the thread count
    long long threads = 1;
    std::map<std::string, double> counters;
  };

  void PrintRatios(std::ostream& out) const;
  void PrintAllocations(std::ostream& out) const;
  void PrintScaling(std::ostream& out) const;
  void PrintSkipped(std::ostream& out) const;

  std::vector<Entry> m_entries;
  std::vector<std::pair<std::string, std::string>> m_skipped;  // name and reason
  int m_cpuCount = 0;
};

}  // namespace Tavix::Bench
