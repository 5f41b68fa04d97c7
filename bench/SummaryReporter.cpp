// The goal summary printed after the console report.
#include "bench/SummaryReporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <utility>

#include "bench/BenchCounters.h"

namespace Tavix::Bench {
namespace {

// Gathers the counters of each finished run while the console report is printed, then turns them
// into tables of ratios, allocations, thread scaling and skipped benchmarks. ReportRuns fills two
// lists, one of measured entries and one of failures, and the printing methods only read them once
// Finalize is called. Which table an entry lands in depends on the counters it carries, not on its
// name. Repetitions are grouped under one name, and a verdict appears only where a goal was set.
constexpr const char* kItemsPerSecond = "items_per_second";

// `format` must consume exactly one double. Text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The median of a repeated run's values (the value itself for a single run): robust against a
// repetition that a burst of machine load spoiled.
double Median(std::vector<double> values) {
  // Works on its own copy, so sorting leaves the caller's order alone. The list must not be empty,
  // because the even case reads the element before the middle: {1, 2, 4, 9} gives (2 + 4) / 2 = 3.
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

/// The entries that carry `counter`, grouped by name in the order first seen.
template <class Entry>
std::vector<std::pair<std::string, std::vector<const Entry*>>> GroupByName(
    const std::vector<Entry>& entries, const char* counter) {
  // The groups hold pointers into `entries`, so that vector must not change while they are in use.
  std::vector<std::pair<std::string, std::vector<const Entry*>>> groups;
  for (const Entry& entry : entries) {
    if (entry.counters.count(counter) == 0) continue;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& g) { return g.first == entry.name; });
    if (group == groups.end()) {
      groups.emplace_back(entry.name, std::vector<const Entry*>{});
      // Adding a group may move the storage and invalidate the iterator, so it is taken again from
      // the end.
      group = std::prev(groups.end());
    }
    group->second.push_back(&entry);
  }
  return groups;
}

// Each entry in the group must carry `counter`, since `at` throws for a missing one.
template <class Entry>
double MedianOf(const std::vector<const Entry*>& group, const char* counter) {
  std::vector<double> values;
  for (const Entry* entry : group) values.push_back(entry->counters.at(counter));
  return Median(std::move(values));
}

// Names are padded to 72 characters. A longer one pushes its cells to the right, and anything past
// 95 characters is cut.
void PrintRow(std::ostream& out, const std::string& name, const std::vector<std::string>& cells) {
  char padded[96];
  std::snprintf(padded, sizeof padded, "%-72s", name.c_str());
  out << padded;
  for (const std::string& cell : cells) {
    char column[32];
    std::snprintf(column, sizeof column, " %12s", cell.c_str());
    out << column;
  }
  out << '\n';
}

}  // namespace

// Keeps the CPU count for the heading, because Finalize receives no context. The base class's
// answer is passed on, as it decides whether the benchmarks run.
bool SummaryReporter::ReportContext(const Context& context) {
  m_cpuCount = context.cpu_info.num_cpus;
  return ConsoleReporter::ReportContext(context);
}

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
  ConsoleReporter::ReportRuns(reports);
  for (const Run& run : reports) {
    if (run.error_occurred) {
      // A failed run is listed with its message and kept out of the entries, so it cannot distort
      // a median.
      m_skipped.emplace_back(run.benchmark_name(), run.error_message);
      continue;
    }
    // Leaves out the library's own aggregate rows, such as mean and standard deviation, which
    // would otherwise be counted as further repetitions.
    if (run.run_type != Run::RT_Iteration) continue;
    Entry entry;
    entry.name = run.benchmark_name();
    // Omits the thread count, so that runs of one benchmark on 1 and 4 threads share this name
    // while their full names differ.
    entry.scalingName = run.run_name.function_name + "/" + run.run_name.args;
    entry.threads = static_cast<long long>(run.threads);
    for (const auto& [key, counter] : run.counters) entry.counters[key] = counter.value;
    m_entries.push_back(std::move(entry));
  }
}

void SummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::ostream& out = GetOutputStream();
  out << "\n==== Goal summary (" << m_cpuCount << " CPUs seen) ====\n";
  PrintRatios(out);
  PrintAllocations(out);
  PrintScaling(out);
  PrintSkipped(out);
  out.flush();
}

void SummaryReporter::PrintRatios(std::ostream& out) const {
  out << "\n-- Module against floor (per call; median over repetitions) --\n";
  PrintRow(out, "benchmark", {"module ns", "floor ns", "ratio", "goal", "verdict"});
  for (const auto& [name, group] : GroupByName(m_entries, kRatioCounter)) {
    // This is the median of the ratios, not the ratio of the two medians printed beside it. Module
    // times 10, 12, 20 against floors 10, 8, 20 give ratios 1.0, 1.5, 1.0 and so 1.0, although the
    // medians are 12 and 10.
    const double ratio = MedianOf(group, kRatioCounter);
    const double goal = group.front()->counters.at(kGoalMaxCounter);
    const bool hasGoal = goal != kNoGoal;
    PrintRow(out, name,
             {Format("%.1f", MedianOf(group, kModuleNsCounter)),
              Format("%.1f", MedianOf(group, kFloorNsCounter)), Format("%.3f", ratio),
              hasGoal ? Format("<= %.2f", goal) : std::string("info"),
              hasGoal ? (ratio <= goal ? "met" : "MISSED") : "-"});
  }
}

void SummaryReporter::PrintAllocations(std::ostream& out) const {
  out << "\n-- Heap allocations per call --\n";
  PrintRow(out, "benchmark", {"allocations", "goal", "verdict"});
  for (const auto& [name, group] : GroupByName(m_entries, kAllocsCounter)) {
    // Takes the first repetition only, without a median.
    const Entry& entry = *group.front();
    const double count = entry.counters.at(kAllocsCounter);
    std::string goal = "info";
    std::string verdict = "-";
    // An exact goal takes precedence over a lower bound, and with neither the row is informative.
    if (entry.counters.count(kAllocsGoalCounter) != 0) {
      const double exact = entry.counters.at(kAllocsGoalCounter);
      goal = Format("%.0f", exact);
      verdict = count == exact ? "met" : "MISSED";
    } else if (entry.counters.count(kAllocsAtLeastCounter) != 0) {
      const double least = entry.counters.at(kAllocsAtLeastCounter);
      goal = Format(">= %.0f", least);
      verdict = count >= least ? "met" : "MISSED";
    }
    PrintRow(out, name, {Format("%.2f", count), goal, verdict});
  }
}

// Speedup is the throughput (calls per second of wall time, all threads together) against the
// run of the same benchmark on one thread; a goal applies to the run with the most threads.
void SummaryReporter::PrintScaling(std::ostream& out) const {
  out << "\n-- Thread scaling (calls/s over wall time, all threads) --\n";
  PrintRow(out, "benchmark", {"threads", "calls/s", "speedup", "goal", "verdict"});
  std::vector<std::string> names;
  for (const Entry& entry : m_entries) {
    // The library sets this rate for benchmarks that report processed items. Paired benchmarks set
    // it too, so the ratio counter is used to keep them out.
    if (entry.counters.count(kItemsPerSecond) == 0 || entry.counters.count(kRatioCounter) != 0) {
      continue;
    }
    if (std::find(names.begin(), names.end(), entry.scalingName) == names.end()) {
      names.push_back(entry.scalingName);
    }
  }
  for (const std::string& name : names) {
    // Median rate per thread count, over the repetitions.
    std::map<long long, std::vector<double>> rates;
    double speedupGoal = 0.0;
    for (const Entry& entry : m_entries) {
      if (entry.scalingName != name || entry.counters.count(kItemsPerSecond) == 0) continue;
      rates[entry.threads].push_back(entry.counters.at(kItemsPerSecond));
      if (entry.counters.count(kSpeedupGoalCounter) != 0) {
        speedupGoal = entry.counters.at(kSpeedupGoalCounter);
      }
    }
    // Without a run on one thread there is no base, and the speedup is shown as 0.
    const double singleRate = rates.count(1) != 0 ? Median(rates.at(1)) : 0.0;
    // The map is ordered by thread count, so its last key is the largest. It is not empty, because
    // `name` came from an entry with a rate.
    const long long mostThreads = rates.rbegin()->first;
    for (const auto& [threads, threadRates] : rates) {
      const double rate = Median(threadRates);
      // With 100 calls/s on one thread and 350 on four, the speedup is 3.5.
      const double speedup = singleRate > 0.0 ? rate / singleRate : 0.0;
      std::string goal = "info";
      std::string verdict = "-";
      if (threads == mostThreads && speedupGoal > 0.0) {
        goal = Format(">= %.1f", speedupGoal);
        verdict = speedup >= speedupGoal ? "met" : "MISSED";
      }
      PrintRow(out, name,
               {Format("%.0f", static_cast<double>(threads)), Format("%.0f", rate),
                Format("%.2f", speedup), goal, verdict});
    }
  }
}

// A missing module skips dozens of benchmarks for one reason: each reason is printed once, with
// the benchmarks it skipped.
void SummaryReporter::PrintSkipped(std::ostream& out) const {
  if (m_skipped.empty()) return;
  out << "\n-- Skipped --\n";
  std::vector<std::pair<std::string, std::vector<std::string>>> byReason;
  for (const auto& skipped : m_skipped) {
    const std::string& reason = skipped.second;
    auto group = std::find_if(byReason.begin(), byReason.end(),
                              [&reason](const auto& g) { return g.first == reason; });
    if (group == byReason.end()) {
      byReason.emplace_back(reason, std::vector<std::string>{});
      group = std::prev(byReason.end());
    }
    group->second.push_back(skipped.first);
  }
  // Reasons appear in the order in which they first occurred, and a benchmark that failed in
  // several repetitions is listed once for each.
  for (const auto& [reason, names] : byReason) {
    out << reason << "\n";
    for (const std::string& name : names) out << "    " << name << '\n';
  }
}

}  // namespace Tavix::Bench
