// Entry of tavix-bench: loads the modules, records the machine in the report's context, and runs
// the benchmarks with the goal summary after the console report.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/AllocatorTuning.h"
#include "bench/BenchEnvironment.h"
#include "bench/SummaryReporter.h"

namespace {

#ifndef TAVIX_BENCH_BUILD_TYPE
#define TAVIX_BENCH_BUILD_TYPE "unknown"
#endif

constexpr const char* kFormatFlag = "--benchmark_format=";
constexpr const char* kConsoleFormat = "console";

// The summary goes with the console format; another format asked for on the command line gets
// Google Benchmark's own reporter, unchanged.
bool WantsConsole(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFormatFlag, std::strlen(kFormatFlag)) == 0) {
      return std::strcmp(argv[i] + std::strlen(kFormatFlag), kConsoleFormat) == 0;
    }
  }
  return true;
}

// The CPUs this process may run on, which is what the thread benchmarks can use.
std::string UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "unknown";
  return std::to_string(CPU_COUNT(&set));
}

std::string ModuleState(const Tavix::QMF::CQMFPtr<Tavix::QMF::IObjectFactory>& factory,
                        const std::string& error) {
  return factory ? std::string("loaded") : "NOT LOADED: " + error;
}

// Set to any value, this leaves the C library's allocator as it starts, to measure what
// TuneAllocator changes.
constexpr const char* kUntunedAllocatorVariable = "TAVIX_BENCH_UNTUNED_ALLOCATOR";

}  // namespace

int main(int argc, char** argv) {
  const bool untunedAllocator = std::getenv(kUntunedAllocatorVariable) != nullptr;
  if (!untunedAllocator) Tavix::Host::TuneAllocator();
  const bool console = WantsConsole(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const Tavix::Bench::LoadedModules& modules = Tavix::Bench::Modules();
  benchmark::AddCustomContext("usable_cpus", UsableCpus());
  benchmark::AddCustomContext("compiler", __VERSION__);
  benchmark::AddCustomContext("build_type", TAVIX_BENCH_BUILD_TYPE);
  benchmark::AddCustomContext(
      "allocator", untunedAllocator ? "as the C library starts" : "tuned (TuneAllocator)");
  benchmark::AddCustomContext("Tavix.CCO.Utilities",
                              ModuleState(modules.utilities, modules.utilitiesError));
  benchmark::AddCustomContext("Tavix.CCO.Transformation",
                              ModuleState(modules.transformation, modules.transformationError));

  if (console) {
    Tavix::Bench::SummaryReporter reporter(isatty(STDOUT_FILENO) != 0
                                               ? benchmark::ConsoleReporter::OO_ColorTabular
                                               : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
