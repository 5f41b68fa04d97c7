// Names of the user counters the benchmarks set and SummaryReporter reads back.
#pragma once

namespace Tavix::Bench {

/// Paired runs (PairedTiming.h): both figures per call, their ratio and its goal.
inline constexpr const char* kModuleNsCounter = "module_ns";
inline constexpr const char* kFloorNsCounter = "floor_ns";
inline constexpr const char* kRatioCounter = "ratio";  // module / floor
/// The largest ratio that meets the goal; 0 (kNoGoal) for a ratio reported for information.
inline constexpr const char* kGoalMaxCounter = "goal_max";
inline constexpr double kNoGoal = 0.0;

/// Allocation runs: heap allocations per call, and the goal they are held to.
inline constexpr const char* kAllocsCounter = "allocs_per_call";
/// Exactly this many allocations per call.
inline constexpr const char* kAllocsGoalCounter = "goal_allocs";
/// At least this many (the proof that the count sees the modules' allocations).
inline constexpr const char* kAllocsAtLeastCounter = "goal_allocs_min";

/// Thread runs: the speedup over one thread that the run at the most threads must reach.
inline constexpr const char* kSpeedupGoalCounter = "goal_speedup";

}  // namespace Tavix::Bench
