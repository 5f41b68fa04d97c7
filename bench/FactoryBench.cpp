// Type lookup and object creation through the module's class factory and the framework, each
// against the cheapest way to the same result (a standard map, the type record itself).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "bench/PairedTiming.h"

namespace Tavix::Bench {
namespace {

/// Calls per timed batch: some microseconds for the fastest lookup.
constexpr std::size_t kLookupsPerBatch = 256;
/// Creations make and free objects; fewer per batch keep a batch near the same length.
constexpr std::size_t kCreationsPerBatch = 64;
/// Bounds of the created checkers.
constexpr double kLowerIndexBound = 0.0;
constexpr double kUpperIndexBound = 1.0e6;

// Throws with the recorded load error when the utilities module is absent, so callers get a
// non-null factory. The benchmarks call it in their Prepare step and keep the factory in a local,
// which keeps this check out of the timed loops.
const QMF::CQMFPtr<QMF::IObjectFactory>& UtilitiesFactory() {
  const LoadedModules& modules = Modules();
  if (!modules.utilities) {
    throw std::runtime_error("Tavix.CCO.Utilities not loaded: " + modules.utilitiesError);
  }
  return modules.utilities;
}

// Turns a null lookup result into an exception naming `what` and otherwise passes the type
// through, so a lookup can be wrapped in place.
QMF::CQMFPtr<QMF::IType> RequireType(QMF::CQMFPtr<QMF::IType> type, const std::string& what) {
  if (!type) throw std::runtime_error(what + " not found");
  return type;
}

void BM_FindTypeById_vs_StdMap(benchmark::State& state) {
  QMF::CQMFPtr<QMF::IObjectFactory> factory;
  QMF_GUID id;
  // Holds a single entry, so a find costs about two key comparisons and hashes nothing.
  std::map<QMF_GUID, QMF::CQMFPtr<QMF::IType>> floorMap;
  if (!Prepare(state, [&] {
        factory = UtilitiesFactory();
        const QMF::CQMFPtr<QMF::IType> type =
            RequireType(factory->FindType(kUtilitiesTypeName), kUtilitiesTypeName);
        id = type->GetGuid();
        floorMap.emplace(id, type);
        // The result is dropped; the call proves that the lookup by identifier succeeds, so the
        // timed loop does not measure misses.
        RequireType(factory->FindType(id), "the utilities type by identifier");
      })) {
    return;
  }
  // The count given here and the bounds of both loops must stay the same constant, so that both
  // sides do equal work per batch.
  RunPaired(
      state, kLookupsPerBatch, kNoGoal,
      [&] {
        for (std::size_t c = 0; c < kLookupsPerBatch; ++c) {
          benchmark::DoNotOptimize(factory->FindType(id));
        }
      },
      [&] {
        for (std::size_t c = 0; c < kLookupsPerBatch; ++c) {
          const auto found = floorMap.find(id);
          // The two branches make the conditional yield a new pointer, so a hit copies the map's
          // pointer and the floor also pays for one counted reference.
          benchmark::DoNotOptimize(found != floorMap.end() ? found->second
                                                           : QMF::CQMFPtr<QMF::IType>());
        }
      });
}

void BM_FindTypeByQualifiedName_vs_StdMap(benchmark::State& state) {
  QMF::CQMFPtr<QMF::IObjectFactory> factory;
  // The factory is asked with the qualified name and the map with the type name, so handling the
  // qualified form costs the factory side alone. Both strings are built once, before timing.
  const std::string qualifiedName = kUtilitiesQualifiedName;
  const std::string fullName = kUtilitiesTypeName;
  std::map<std::string, QMF::CQMFPtr<QMF::IType>> floorMap;
  if (!Prepare(state, [&] {
        factory = UtilitiesFactory();
        floorMap.emplace(fullName, RequireType(factory->FindType(qualifiedName), qualifiedName));
      })) {
    return;
  }
  RunPaired(
      state, kLookupsPerBatch, kNoGoal,
      [&] {
        for (std::size_t c = 0; c < kLookupsPerBatch; ++c) {
          benchmark::DoNotOptimize(factory->FindType(qualifiedName));
        }
      },
      [&] {
        for (std::size_t c = 0; c < kLookupsPerBatch; ++c) {
          const auto found = floorMap.find(fullName);
          benchmark::DoNotOptimize(found != floorMap.end() ? found->second
                                                           : QMF::CQMFPtr<QMF::IType>());
        }
      });
}

// The floor calls the type record already in hand, so the gap between the sides is the cost of
// getting from an identifier to a new object.
void BM_CreateInstance_vs_TypeRecord(benchmark::State& state) {
  QMF::CQMFPtr<QMF::IObjectFactory> factory;
  QMF::CQMFPtr<QMF::IType> type;
  QMF_GUID id;
  if (!Prepare(state, [&] {
        factory = UtilitiesFactory();
        type = RequireType(factory->FindType(kUtilitiesTypeName), kUtilitiesTypeName);
        id = type->GetGuid();
        if (!factory->CreateInstance(id)) throw std::runtime_error("CreateInstance gave null");
      })) {
    return;
  }
  RunPaired(
      state, kCreationsPerBatch, kNoGoal,
      [&] {
        for (std::size_t c = 0; c < kCreationsPerBatch; ++c) {
          benchmark::DoNotOptimize(factory->CreateInstance(id));
        }
      },
      [&] {
        for (std::size_t c = 0; c < kCreationsPerBatch; ++c) {
          benchmark::DoNotOptimize(type->CreateObject());
        }
      });
}

// Both sides box the bounds anew on every call, as a caller of either has to.
void BM_CreateQMFObjectWithArgs_vs_TypeRecord(benchmark::State& state) {
  TransformatorPtr function;
  QMF::CQMFPtr<QMF::IType> checkerType;
  // Captures `function` by reference and must not run before Prepare has filled it. The order is
  // the wrapped function, the lower bound, then the upper bound. Each call builds a new vector
  // around the same function, so the created checkers do not nest.
  const auto arguments = [&] {
    return std::vector<QMF::CQMFPtr<QMF::IObject>>{QMF::CQMFPtr<QMF::IObject>(function),
                                                   QMF::Real64::Create(kLowerIndexBound),
                                                   QMF::Real64::Create(kUpperIndexBound)};
  };
  if (!Prepare(state, [&] {
        function = CreateTof1Function(kBenchTof1);
        // Looked up with the same class identifier and version that the timed framework call
        // passes, so both sides ask for the same type.
        checkerType = RequireType(Modules().transformation->FindType(
                                      CCO::IndexBoundsCheckerClassId(), CCO::kComponentVersion),
                                  "the index-bounds checker type");
      })) {
    return;
  }
  RunPaired(
      state, kCreationsPerBatch, kNoGoal,
      [&] {
        for (std::size_t c = 0; c < kCreationsPerBatch; ++c) {
          benchmark::DoNotOptimize(QMF::CreateQMFObjectWithArgs(
              CCO::IndexBoundsCheckerClassId(), CCO::kComponentVersion, arguments()));
        }
      },
      [&] {
        for (std::size_t c = 0; c < kCreationsPerBatch; ++c) {
          benchmark::DoNotOptimize(checkerType->CreateObject(arguments()));
        }
      });
}

// Manual time makes the library use the reported iteration time instead of its own clock, which
// would cover both callables given to RunPaired.
BENCHMARK(BM_FindTypeById_vs_StdMap)->UseManualTime();
BENCHMARK(BM_FindTypeByQualifiedName_vs_StdMap)->UseManualTime();
BENCHMARK(BM_CreateInstance_vs_TypeRecord)->UseManualTime();
BENCHMARK(BM_CreateQMFObjectWithArgs_vs_TypeRecord)->UseManualTime();

}  // namespace
}  // namespace Tavix::Bench
