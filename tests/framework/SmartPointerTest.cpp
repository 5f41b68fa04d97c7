// Tests of CQMFPtr and CQMFDynPtr: which operations take and drop references, the cached base
// address, up-casts, cross-casts and null pointers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "Tavix/QMF/QMF.h"
#include "TestObjects.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFDynPtr;
using QMF::CQMFPtr;
using QMF::IObject;

class SmartPointerTest : public LiveObjectTest {
 protected:
  // A heap object whose auto-delete is on; `raw` stays valid while a test holds a reference.
  AlphaBeta* NewObject() { return new AlphaBeta(&log); }

  // Objects record their releases and destruction here. As a fixture member it outlives the
  // pointers local to a test body, so an object destroyed at the end of the test still has a log
  // to write to.
  LifeLog log;
};

TEST_F(SmartPointerTest, ConstructionFromARawPointerTakesOneReferenceAndCachesTheBaseAddress) {
  // A new object has a count of 0 and belongs to nobody until the first smart pointer takes it, so
  // each raw pointer is handed to one straight away.
  AlphaBeta* raw = NewObject();
  const CQMFPtr<IBeta> pointer(raw);

  EXPECT_EQ(RefCount(raw), 1u);
  // The difference is compared, not the single totals, so a balanced extra AddRef and Release
  // would be accepted.
  EXPECT_EQ(log.addRefCalls - log.releaseCalls, 1);
  // The complete object starts at the AlphaBeta pointer; the IBeta part does not.
  EXPECT_EQ(pointer.GetBaseAddress(), static_cast<const void*>(raw));
  // Both sides are cast to void pointers because a direct comparison would convert the AlphaBeta
  // pointer to IBeta first, and the two would then be equal.
  EXPECT_NE(static_cast<const void*>(pointer.Get()), static_cast<const void*>(raw));
}

TEST_F(SmartPointerTest, CopyTakesAReferenceAndDestructionDropsIt) {
  AlphaBeta* raw = NewObject();
  const CQMFPtr<IAlpha> first(raw);
  {
    const CQMFPtr<IAlpha> second(first);  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(RefCount(raw), 2u);
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(second.GetBaseAddress(), first.GetBaseAddress());
  }
  EXPECT_EQ(RefCount(raw), 1u);
  EXPECT_EQ(log.destructions, 0);
}

TEST_F(SmartPointerTest, ResetAndNullAssignmentDropTheReference) {
  struct TestCase {
    const char* description;
    std::function<void(CQMFPtr<IAlpha>&)> drop;  // how the pointer lets go of the object
  };
  const TestCase kCases[] = {
      {"Reset", [](CQMFPtr<IAlpha>& p) { p.Reset(); }},
      {"assignment of nullptr", [](CQMFPtr<IAlpha>& p) { p = nullptr; }},
      {"assignment of a default pointer", [](CQMFPtr<IAlpha>& p) { p = CQMFPtr<IAlpha>(); }},
  };
  for (const TestCase& c : kCases) {
    // Declared before the pointers: locals are destroyed in reverse order, so the log is still
    // there when the last pointer destroys the object.
    LifeLog caseLog;
    AlphaBeta* raw = new AlphaBeta(&caseLog);
    // Holds a second reference, so the drop takes the count from 2 to 1 and the object can still
    // be inspected afterwards.
    const CQMFPtr<IAlpha> keeper(raw);
    CQMFPtr<IAlpha> pointer(keeper);

    c.drop(pointer);

    EXPECT_FALSE(pointer) << c.description;
    EXPECT_EQ(pointer.GetBaseAddress(), nullptr) << c.description;
    EXPECT_EQ(RefCount(raw), 1u) << c.description;
    EXPECT_EQ(caseLog.destructions, 0) << c.description;
  }
}

TEST_F(SmartPointerTest, DroppingTheLastReferenceDestroysTheObject) {
  CQMFPtr<IAlpha> pointer(NewObject());
  pointer.Reset();
  EXPECT_EQ(log.destructions, 1);
  // The release total below must stay at 1, which shows that the second Reset did not call Release
  // again.
  pointer.Reset();  // a null pointer has nothing to drop
  EXPECT_EQ(log.releaseCalls, 1);
}

TEST_F(SmartPointerTest, AssignmentDropsTheOldObjectAndTakesTheNew) {
  // A log of its own for the replaced object shows which of the two was destroyed; a shared log
  // could not tell them apart.
  LifeLog oldLog;
  CQMFPtr<IAlpha> pointer(new AlphaBeta(&oldLog));
  AlphaBeta* raw = NewObject();
  const CQMFPtr<IAlpha> other(raw);

  pointer = other;

  EXPECT_EQ(oldLog.destructions, 1) << "the old object lost its only reference";
  EXPECT_EQ(RefCount(raw), 2u);
  EXPECT_TRUE(pointer.IsSameObject(other));
  EXPECT_EQ(pointer.GetBaseAddress(), static_cast<const void*>(raw));
}

TEST_F(SmartPointerTest, MoveStealsTheReferenceWithoutTouchingTheCount) {
  AlphaBeta* raw = NewObject();
  CQMFPtr<IAlpha> source(raw);
  // Recorded after the first pointer took its reference, so any later change comes from the three
  // moves: construction, assignment to a null pointer, and an up-cast.
  const int addRefsBefore = log.addRefCalls;
  const int releasesBefore = log.releaseCalls;

  CQMFPtr<IAlpha> constructed(std::move(source));
  CQMFPtr<IAlpha> assigned;
  assigned = std::move(constructed);
  CQMFPtr<IObject> upCast(std::move(assigned));

  EXPECT_EQ(log.addRefCalls, addRefsBefore);
  EXPECT_EQ(log.releaseCalls, releasesBefore);
  // Moved-from pointers are null and forget the base address too.
  EXPECT_FALSE(source);                         // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(constructed);                    // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(assigned);                       // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(source.GetBaseAddress(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(upCast.GetBaseAddress(), static_cast<const void*>(raw));
  EXPECT_EQ(RefCount(raw), 1u);
}

TEST_F(SmartPointerTest, MoveAssignmentDropsTheObjectItReplaces) {
  LifeLog oldLog;
  CQMFPtr<IAlpha> pointer(new AlphaBeta(&oldLog));
  pointer = CQMFPtr<IAlpha>(NewObject());
  EXPECT_EQ(oldLog.destructions, 1);
  // The new object must survive the end of the temporary, which has given its reference away and
  // has nothing left to release.
  EXPECT_EQ(log.destructions, 0);
}

TEST_F(SmartPointerTest, SelfAssignmentKeepsTheObjectAndItsCount) {
  AlphaBeta* raw = NewObject();
  CQMFPtr<IAlpha> pointer(raw);
  CQMFPtr<IAlpha>& alias = pointer;  // hides the self-assignment from the compiler's warning

  // With a single reference, an assignment that released the old object before taking the new one
  // would bring the count to 0 and destroy the object it is about to keep.
  pointer = alias;
  EXPECT_EQ(RefCount(raw), 1u);
  // Here the risk is another one: clearing the source after taking its pointer would leave this
  // pointer null, because both are the same variable.
  pointer = std::move(alias);
  EXPECT_EQ(RefCount(raw), 1u);

  EXPECT_EQ(pointer.Get(), static_cast<IAlpha*>(raw));
  EXPECT_EQ(pointer.GetBaseAddress(), static_cast<const void*>(raw));
  EXPECT_EQ(log.destructions, 0);
}

TEST_F(SmartPointerTest, BaseAddressIsEqualAcrossTheInterfacesOfOneObject) {
  AlphaBeta* raw = NewObject();
  const CQMFPtr<IAlpha> alpha(raw);
  const CQMFDynPtr<IBeta> beta(alpha);
  const CQMFPtr<IObject> object(alpha);
  // A second object of the same class, so that equality cannot rest on the type alone.
  const CQMFPtr<IAlpha> another(NewObject());

  ASSERT_TRUE(beta);
  // The interface pointers differ; only the cached base address identifies the object.
  EXPECT_NE(static_cast<const void*>(alpha.Get()), static_cast<const void*>(beta.Get()));
  EXPECT_EQ(alpha.GetBaseAddress(), beta.GetBaseAddress());
  EXPECT_EQ(alpha.GetBaseAddress(), object.GetBaseAddress());
  EXPECT_TRUE(alpha.IsSameObject(beta));
  EXPECT_TRUE(alpha == beta);
  EXPECT_FALSE(alpha != object);
  EXPECT_FALSE(alpha.IsSameObject(another));
  EXPECT_TRUE(beta != another);
}

TEST_F(SmartPointerTest, UpCastSharesTheObjectAndTakesAReference) {
  AlphaBeta* raw = NewObject();
  const CQMFPtr<IAlphaPlus> derived(raw);

  const CQMFPtr<IAlpha> base(derived);
  EXPECT_EQ(RefCount(raw), 2u);
  EXPECT_EQ(base.Get(), static_cast<IAlpha*>(raw));
  EXPECT_EQ(base->Alpha(), 1);

  // Written with an equals sign on purpose of the check: it compiles only while the conversion to
  // a base interface is implicit. The count goes from 2 to 3, one for each of the three pointers.
  const CQMFPtr<IObject> root = base;
  EXPECT_EQ(RefCount(raw), 3u);
  EXPECT_EQ(root.GetBaseAddress(), static_cast<const void*>(raw));
}

TEST_F(SmartPointerTest, CrossCastFindsTheInterfacesTheObjectHasAndNoOther) {
  // What a cast left behind while its result was still alive.
  struct Outcome {
    bool found;
    const void* baseAddress;
    // Read inside the cast function while its pointer still exists; after the return that
    // reference is gone and the count would be 1 in every case.
    std::uint32_t countWhileHeld;
  };
  struct TestCase {
    const char* description;
    // Casts `source` (an IAlpha pointer to the one AlphaBeta object) and reports.
    std::function<Outcome(const CQMFPtr<IAlpha>& source, const IObject* raw)> cast;
    bool expectFound;
  };
  const TestCase kCases[] = {
      // The converting constructor from the root interface.
      {"CQMFPtr<IBeta> from CQMFPtr<IObject>",
       [](const CQMFPtr<IAlpha>& s, const IObject* raw) {
         // The temporary IObject pointer is destroyed at the end of this statement, so it is not
         // part of the count read next: one reference is the source's and one is p's.
         const CQMFPtr<IBeta> p{CQMFPtr<IObject>(s)};
         return Outcome{static_cast<bool>(p), p.GetBaseAddress(), RefCount(raw)};
       },
       true},
      {"CQMFPtr<IGamma> from CQMFPtr<IObject>",
       [](const CQMFPtr<IAlpha>& s, const IObject* raw) {
         // AlphaBeta has no IGamma, so p must be null and the count back at 1. A count of 2 would
         // mean that the failed cast kept a reference.
         const CQMFPtr<IGamma> p{CQMFPtr<IObject>(s)};
         return Outcome{static_cast<bool>(p), p.GetBaseAddress(), RefCount(raw)};
       },
       false},
      // CQMFDynPtr from a pointer of another interface, and from a raw interface pointer.
      {"CQMFDynPtr<IBeta> from CQMFPtr<IAlpha>",
       [](const CQMFPtr<IAlpha>& s, const IObject* raw) {
         const CQMFDynPtr<IBeta> p(s);
         return Outcome{static_cast<bool>(p), p.GetBaseAddress(), RefCount(raw)};
       },
       true},
      {"CQMFDynPtr<IGamma> from CQMFPtr<IAlpha>",
       [](const CQMFPtr<IAlpha>& s, const IObject* raw) {
         const CQMFDynPtr<IGamma> p(s);
         return Outcome{static_cast<bool>(p), p.GetBaseAddress(), RefCount(raw)};
       },
       false},
      {"CQMFDynPtr<IBeta> from a raw IAlpha pointer",
       [](const CQMFPtr<IAlpha>& s, const IObject* raw) {
         // The raw pointer carries no ownership, so the cast has to take a reference of its own,
         // just as it does from a smart pointer.
         const CQMFDynPtr<IBeta> p(s.Get());
         return Outcome{static_cast<bool>(p), p.GetBaseAddress(), RefCount(raw)};
       },
       true},
      {"CQMFDynPtr<IAlphaPlus> (a down-cast) from CQMFPtr<IObject>",
       [](const CQMFPtr<IAlpha>& s, const IObject* raw) {
         const CQMFDynPtr<IAlphaPlus> p{CQMFPtr<IObject>(s)};
         return Outcome{static_cast<bool>(p), p.GetBaseAddress(), RefCount(raw)};
       },
       true},
  };
  for (const TestCase& c : kCases) {
    AlphaBeta* raw = NewObject();
    const CQMFPtr<IAlpha> source(raw);

    const Outcome outcome = c.cast(source, raw);

    EXPECT_EQ(outcome.found, c.expectFound) << c.description;
    // A found interface holds one more reference and the same base address; a miss holds none.
    EXPECT_EQ(outcome.countWhileHeld, c.expectFound ? 2u : 1u) << c.description;
    EXPECT_EQ(outcome.baseAddress, c.expectFound ? static_cast<const void*>(raw) : nullptr)
        << c.description;
    // The cast's pointer has been destroyed, leaving only the source. A higher count would be a
    // leaked reference, a lower one a release too many.
    EXPECT_EQ(RefCount(raw), 1u) << c.description;
  }
}

TEST_F(SmartPointerTest, NullPointersCastToNullAndAreEqualToEachOther) {
  const CQMFPtr<IAlpha> nullAlpha;
  const CQMFPtr<IBeta> nullBeta(nullptr);
  // The cast selects construction from a raw interface pointer, as opposed to the plain nullptr
  // used for nullBeta.
  const CQMFPtr<IAlpha> fromNullRaw(static_cast<IAlpha*>(nullptr));
  const CQMFPtr<IObject> nullObject;
  const CQMFPtr<IBeta> crossCastOfNull(nullObject);
  const CQMFDynPtr<IBeta> dynOfNull(nullAlpha);
  const CQMFDynPtr<IBeta> dynOfNullRaw(static_cast<IAlpha*>(nullptr));
  const CQMFPtr<IAlpha> live(NewObject());

  // The list needs one element type, so the CQMFDynPtr addresses are cast to their base class,
  // CQMFPtr. All four null pointers, however they were made, must then behave alike.
  for (const CQMFPtr<IBeta>* p :
       {&nullBeta, &crossCastOfNull, static_cast<const CQMFPtr<IBeta>*>(&dynOfNull),
        static_cast<const CQMFPtr<IBeta>*>(&dynOfNullRaw)}) {
    EXPECT_FALSE(*p);
    EXPECT_EQ(p->Get(), nullptr);
    EXPECT_EQ(p->GetBaseAddress(), nullptr);
    EXPECT_TRUE(*p == nullptr);
    EXPECT_TRUE(p->IsSameObject(nullAlpha)) << "null pointers of any interface are the same";
    EXPECT_FALSE(p->IsSameObject(live));
  }
  EXPECT_FALSE(fromNullRaw);
  EXPECT_TRUE(live != nullptr);
}

TEST_F(SmartPointerTest, PointerDeletedThroughItsBaseClassDropsItsReference) {
  // Hosts delete smart pointers that modules allocated: the destructor is virtual.
  AlphaBeta* raw = NewObject();
  const CQMFPtr<IAlpha> keeper(raw);
  // The static type is the base class and the object is a CQMFDynPtr, so deleting it is only
  // defined while the destructor is virtual. The keeper holds the AlphaBeta alive, so its count
  // can be read after the deletion.
  std::unique_ptr<CQMFPtr<IBeta>> heapPointer(new CQMFDynPtr<IBeta>(keeper));
  EXPECT_EQ(RefCount(raw), 2u);

  heapPointer.reset();

  EXPECT_EQ(RefCount(raw), 1u);
}

}  // namespace
}  // namespace Tavix::Testing
