// Tests of CQMF: auto-delete and FinalRelease, objects whose owner destroys them, the live-object
// count, copies, concurrent reference counting and ToString.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Tavix/QMF/QMF.h"
#include "TestObjects.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IObject;

class ObjectLifetimeTest : public LiveObjectTest {
 protected:
  LifeLog log;
};

TEST_F(ObjectLifetimeTest, LastReleaseRunsFinalReleaseOnceAndThenDestroys) {
  CQMFPtr<IAlpha> first(new AlphaBeta(&log));
  CQMFPtr<IAlpha> second(first);

  first.Reset();
  EXPECT_EQ(log.finalReleases, 0) << "a reference is still held";
  EXPECT_EQ(log.destructions, 0);

  second.Reset();
  EXPECT_EQ(log.finalReleases, 1);
  EXPECT_EQ(log.destructions, 1);
  EXPECT_EQ(log.destructionsAtFinalRelease, 0) << "FinalRelease must run before destruction";
}

TEST_F(ObjectLifetimeTest, ReferenceTakenAndDroppedInFinalReleaseDoesNotDestroyTwice) {
  // FinalRelease may hand the object to code that holds it for a moment; that reference going
  // away must neither run FinalRelease again nor destroy the object a second time.
  auto* object = new AlphaBeta(&log);
  object->referenceSelfInFinalRelease = true;
  CQMFPtr<IAlpha> pointer(object);

  pointer.Reset();

  EXPECT_EQ(log.finalReleases, 1);
  EXPECT_EQ(log.destructions, 1);
}

#ifdef NDEBUG
TEST_F(ObjectLifetimeTest, AReferenceKeptByFinalReleaseLeavesTheObjectAliveForGood) {
  // Destroying the object would leave the kept reference dangling; destroying it when that
  // reference goes would run FinalRelease twice. The object stays, with auto-delete off.
  CQMFPtr<IAlpha> kept;
  auto* object = new AlphaBeta(&log);
  object->keepSelfInFinalRelease = &kept;
  CQMFPtr<IAlpha> pointer(object);
  const std::size_t liveBefore = QMF::GetLiveObjectCount();

  pointer.Reset();

  ASSERT_EQ(log.destructions, 0) << "destroyed while FinalRelease kept a reference";
  EXPECT_EQ(log.finalReleases, 1);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Alpha(), 1);
  EXPECT_EQ(object->GetRefCount(), 1u) << "the kept reference, without the release guard";
  EXPECT_FALSE(object->IsAutoDeleteEnabled());
  EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore);

  // The kept reference going away neither runs FinalRelease again nor destroys the object.
  kept.Reset();
  EXPECT_EQ(log.finalReleases, 1);
  EXPECT_EQ(log.destructions, 0);
  // With auto-delete off the object is its owner's to destroy: here, the test's.
  delete object;
  EXPECT_EQ(log.destructions, 1);
}
#else
TEST(ObjectLifetimeDeathTest, AReferenceKeptByFinalReleaseFailsAnAssertion) {
  EXPECT_DEATH(
      {
        CQMFPtr<IAlpha> kept;
        auto* object = new AlphaBeta();
        object->keepSelfInFinalRelease = &kept;
        CQMFPtr<IAlpha> pointer(object);
        pointer.Reset();
      },
      "FinalRelease kept a reference");
}
#endif

TEST_F(ObjectLifetimeTest, ObjectWithAutoDeleteOffOutlivesItsLastRelease) {
  {
    AlphaBeta stackObject(&log, /*autoDelete=*/false);
    {
      const CQMFPtr<IAlpha> pointer(&stackObject);
      EXPECT_EQ(stackObject.GetRefCount(), 1u);
    }
    EXPECT_EQ(stackObject.GetRefCount(), 0u);
    EXPECT_EQ(log.finalReleases, 0) << "FinalRelease belongs to destruction by Release";
    EXPECT_EQ(log.destructions, 0) << "the scope owns the object, not its count";
    EXPECT_EQ(stackObject.Alpha(), 1);
  }
  EXPECT_EQ(log.destructions, 1);
}

TEST_F(ObjectLifetimeTest, AutoDeleteCanBeSwitchedAfterConstruction) {
  struct TestCase {
    const char* description;
    bool constructedWith;  // the constructor's flag
    bool switchedTo;       // the EnableAutoDelete call that follows
  };
  const TestCase kCases[] = {
      // Creation functions build with the flag off and switch it on before handing out.
      {"switched on", false, true},
      {"switched off", true, false},
  };
  for (const TestCase& c : kCases) {
    LifeLog caseLog;
    auto* object = new AlphaBeta(&caseLog, c.constructedWith);
    object->EnableAutoDelete(c.switchedTo);
    EXPECT_EQ(object->IsAutoDeleteEnabled(), c.switchedTo) << c.description;

    CQMFPtr<IAlpha>(object).Reset();

    EXPECT_EQ(caseLog.destructions, c.switchedTo ? 1 : 0) << c.description;
    if (!c.switchedTo) delete object;  // the owner destroys an object whose auto-delete is off
    EXPECT_EQ(caseLog.destructions, 1) << c.description;
  }
}

TEST_F(ObjectLifetimeTest, AddRefAndReleaseReturnTheNewCount) {
  AlphaBeta object(&log, /*autoDelete=*/false);
  EXPECT_EQ(object.AddRef(), 1u);
  EXPECT_EQ(object.AddRef(), 2u);
  EXPECT_EQ(object.Release(), 1u);
  EXPECT_EQ(object.Release(), 0u);
}

TEST_F(ObjectLifetimeTest, LiveObjectCountFollowsConstructionAndDestruction) {
  const std::size_t atStart = QMF::GetLiveObjectCount();
  {
    CQMFPtr<IAlpha> heapObject(new AlphaBeta(&log));
    const AlphaBeta stackObject(nullptr, /*autoDelete=*/false);
    EXPECT_EQ(QMF::GetLiveObjectCount(), atStart + 2);
    heapObject.Reset();
    EXPECT_EQ(QMF::GetLiveObjectCount(), atStart + 1);
  }
  EXPECT_EQ(QMF::GetLiveObjectCount(), atStart);
}

TEST_F(ObjectLifetimeTest, ObjectWhoseConstructorThrowsIsNotCountedAsLive) {
  const std::size_t atStart = QMF::GetLiveObjectCount();
  EXPECT_THROW(static_cast<void>(new ThrowingConstruction), std::runtime_error);
  EXPECT_EQ(QMF::GetLiveObjectCount(), atStart);
}

TEST_F(ObjectLifetimeTest, CopyStartsWithoutReferencesAndKeepsTheAutoDeleteFlag) {
  struct TestCase {
    const char* description;
    bool autoDelete;  // the source's flag, which the copy takes over
  };
  const TestCase kCases[] = {
      {"auto-delete on", true},
      {"auto-delete off", false},
  };
  for (const TestCase& c : kCases) {
    LifeLog sourceLog;
    AlphaBeta source(&sourceLog, /*autoDelete=*/false);
    source.EnableAutoDelete(c.autoDelete);
    // Three references held by hand; none of them may reach the copy.
    source.AddRef();
    source.AddRef();
    source.AddRef();
    const std::size_t liveBefore = QMF::GetLiveObjectCount();

    auto* copy = new AlphaBeta(source);

    EXPECT_EQ(copy->GetRefCount(), 0u) << c.description;
    EXPECT_EQ(source.GetRefCount(), 3u) << c.description;
    EXPECT_EQ(copy->IsAutoDeleteEnabled(), c.autoDelete) << c.description;
    EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore + 1) << c.description;

    CQMFPtr<IAlpha>(copy).Reset();
    if (!c.autoDelete) delete copy;
    EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore) << c.description;
    // The source's own count is untouched by the copy's life; give the references back.
    source.EnableAutoDelete(false);
    source.Release();
    source.Release();
    EXPECT_EQ(source.Release(), 0u) << c.description;
  }
}

TEST_F(ObjectLifetimeTest, ConcurrentAddRefAndReleaseKeepTheCountExact) {
  // Enough threads and pairs that unsynchronised updates of the count would lose some.
  constexpr int kThreads = 8;
  constexpr int kPairsPerThread = 20000;
  const CQMFPtr<IAlpha> pointer(new AlphaBeta);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pointer, &go] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPairsPerThread; ++i) {
        const CQMFPtr<IAlpha> copy(pointer);  // NOLINT(performance-unnecessary-copy-initialization)
      }
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(RefCount(pointer.Get()), 1u);
}

TEST_F(ObjectLifetimeTest, ToStringGivesTheClassNameOfAnObjectWithoutTypeRecord) {
  const CQMFPtr<IAlpha> pointer(new AlphaBeta);
  EXPECT_EQ(pointer->ToString(), "Tavix::Testing::AlphaBeta");
}

}  // namespace
}  // namespace Tavix::Testing
