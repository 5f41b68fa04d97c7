// Unloading: a module built without STB_GNU_UNIQUE symbols leaves the process completely when
// its last handle is closed, again and again, without leaving objects or memory behind; the
// modules LoadModule opens stay resident by design, whatever handles are closed.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "hardening/ProcessMemory.h"
#include "hardening/ThreadGate.h"
#include "support/DynamicLibrary.h"
#include "support/LiveObjectTest.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using GetClassFactoryFunction = CQMFPtr<QMF::IObject>* (*)();

// Load-and-unload rounds before the memory is first measured: the loader and the allocator keep
// some of what the first rounds allocate (free lists, the loader's scope arrays) for reuse.
constexpr int kWarmUpRounds = 20;
// Rounds measured after the warm-up.
constexpr int kMeasuredRounds = 200;
// Threads that make the first calls of each freshly loaded module together, and how many fresh
// copies they get.
constexpr int kFirstCallThreads = 4;
constexpr int kFirstCallRounds = 50;
// Heap growth tolerated over all measured rounds: none was measured (200 to 2000 rounds); the
// slack allows the allocator to move a few chunks, while a leak of one object per round (the
// smallest chunk is 32 bytes) would exceed it many times over.
constexpr std::size_t kHeapSlackBytes = 1024;
// Resident-memory growth tolerated over all measured rounds: none was measured either; a module
// image left mapped would add its touched pages (code, relocated data) every round.
constexpr long kResidentSlackPages = 16;

const char* const kUtilitiesName = "Tavix.CCO.Utilities.CalibrationUtilities";

// Sanitizer runtimes replace the allocator (its figures are then not the heap's) and keep freed
// memory in quarantine; they check for leaks themselves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kHeapIsMeasurable = false;
#elif defined(__has_feature)
constexpr bool kHeapIsMeasurable =
    !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer);
#else
constexpr bool kHeapIsMeasurable = true;
#endif

bool IsLoaded(const char* path) { return IsLibraryLoaded(path); }

/// What one thread does with a freshly loaded module: takes a factory of its own, creates both
/// components through it and uses them; every object is released before the return.
std::string UseModule(GetClassFactoryFunction getClassFactory) {
  CQMFPtr<QMF::IObject>* heapPointer = getClassFactory();
  if (heapPointer == nullptr) return "GetClassFactory returned null";
  const CQMFPtr<QMF::IObjectFactory> factory(*heapPointer);
  delete heapPointer;  // the module's own deleting destructor frees it
  if (!factory) return "no IObjectFactory";
  const CQMFPtr<QMF::IType> type = factory->FindType(kUtilitiesName);
  if (!type) return "no CalibrationUtilities type";
  const CQMFPtr<CCO::ICalibrationUtilities> utilities(factory->CreateInstance(type->GetGuid()));
  if (!utilities || utilities->GetType()->GetFullName() != kUtilitiesName) {
    return "no working CalibrationUtilities";
  }
  if (utilities->GetInnermostTransformator(nullptr)) return "a null chain has an innermost level";
  if (factory->GetType()->GetFullName() != "Tavix.QMF.Factory.ClassFactory") {
    return "wrong factory type";
  }
  return "";
}

/// Loads the module at `path` with the platform's loader, runs `use` with its GetClassFactory, and
/// unloads it; fails the test when objects are left alive or the module stays loaded.
template <class Use>
void LoadUseAndUnload(const char* path, int round, Use use) {
  const std::size_t liveBefore = QMF::GetLiveObjectCount();
  std::string error;
  void* handle = OpenLibrary(path, &error);
  ASSERT_NE(handle, nullptr) << error;
  const auto getClassFactory =
      reinterpret_cast<GetClassFactoryFunction>(FindLibrarySymbol(handle, "GetClassFactory"));
  ASSERT_NE(getClassFactory, nullptr) << "no GetClassFactory";
  use(getClassFactory);
  EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore) << "round " << round;
  ASSERT_TRUE(CloseLibrary(handle, &error)) << error;
  ASSERT_FALSE(IsLoaded(path)) << "still loaded after its last handle was closed in round "
                               << round;
}

class ModuleUnloadTest : public LiveObjectTest {};

TEST_F(ModuleUnloadTest, AModuleWithoutUniqueSymbolsUnloadsEveryTimeAndLeavesNothingBehind) {
  const char* path = TAVIX_UNLOADABLE_MODULE_PATH;
  ASSERT_FALSE(IsLoaded(path)) << "loaded before the test";
  // The first reading (of /proc on Linux) allocates stdio's buffers for good: take it before
  // measuring.
  ResidentPages();
  std::size_t heapAfterWarmUp = 0;
  long residentAfterWarmUp = 0;
  for (int round = 0; round < kWarmUpRounds + kMeasuredRounds; ++round) {
    if (round == kWarmUpRounds) {
      heapAfterWarmUp = HeapInUse();
      residentAfterWarmUp = ResidentPages();
    }
    LoadUseAndUnload(path, round, [&](GetClassFactoryFunction getClassFactory) {
      EXPECT_EQ(UseModule(getClassFactory), "") << "round " << round;
    });
    if (HasFatalFailure()) return;
  }
  if (kHeapIsMeasurable) {
    EXPECT_LE(HeapInUse(), heapAfterWarmUp + kHeapSlackBytes)
        << "heap grew from " << heapAfterWarmUp << " bytes";
    EXPECT_LE(ResidentPages(), residentAfterWarmUp + kResidentSlackPages)
        << "resident memory grew from " << residentAfterWarmUp << " pages";
  }
}

TEST_F(ModuleUnloadTest, EveryFreshCopyOfTheModuleServesConcurrentFirstCalls) {
  const char* path = TAVIX_UNLOADABLE_MODULE_PATH;
  for (int round = 0; round < kFirstCallRounds; ++round) {
    // The type-record functions of each new copy are first called by several threads at once.
    LoadUseAndUnload(path, round, [&](GetClassFactoryFunction getClassFactory) {
      const std::vector<std::string> failures =
          RunOnThreads(kFirstCallThreads, [&](int) { return UseModule(getClassFactory); });
      for (const std::string& failure : failures) EXPECT_EQ(failure, "") << "round " << round;
    });
    if (HasFatalFailure()) return;
  }
}

/// LoadModule's factories stay registered until the process ends: load them before objects are
/// counted.
class ModuleResidenceTest : public LiveObjectTest {
 protected:
  static void SetUpTestSuite() {
    QMF::LoadModule(kUtilitiesModulePath);
    QMF::LoadModule(kTransformationModulePath);
  }
};

TEST_F(ModuleResidenceTest, ModulesThatLoadModuleOpenedStayResidentWhenEveryHandleIsClosed) {
  struct TestCase {
    const char* path;  // the module file
    QMF_GUID classId;  // a class its factory has
  };
  const TestCase kCases[] = {
      {kUtilitiesModulePath,
       QMF_GUID(0xF8685400, 0x4C27, 0x424A, 0x9D, 0x4E, 0x9F, 0x02, 0xD2, 0xEE, 0x53, 0xCA)},
      {kTransformationModulePath, CCO::RawBoundsCheckerClassId()},
  };
  for (const TestCase& c : kCases) {
    const CQMFPtr<QMF::IObjectFactory> factory = QMF::LoadModule(c.path);
    ASSERT_TRUE(factory) << c.path;
    // Close our own handle and then the one LoadModule keeps: the module has no handle left.
    std::string error;
    void* handle = HoldLoadedLibrary(c.path);
    ASSERT_NE(handle, nullptr) << c.path;
    ASSERT_TRUE(CloseLibrary(handle, &error)) << error;
    ASSERT_TRUE(CloseLibrary(handle, &error)) << error;

    EXPECT_TRUE(IsLoaded(c.path)) << c.path << " was unloaded";
    // Its code is still there: the factory it registered still answers.
    EXPECT_TRUE(factory->FindType(c.classId)) << c.path;
    // Give LoadModule's handle back: the loader returns the same handle for the same module.
    EXPECT_EQ(HoldLoadedLibrary(c.path), handle) << c.path;
  }
}

}  // namespace
}  // namespace Tavix::Testing
