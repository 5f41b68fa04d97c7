// Tests of the two components' type records and object life: every record field, a fresh record
// per call, CreateObject and Clone handing out one reference to an auto-deleted object, and
// concurrent first calls of GetStaticType.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "calibration/CalibrationTOFUtilities.h"
#include "calibration/CalibrationUtilities.h"
#include "support/CatchException.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using CCO::Utilities::CalibrationTOFUtilities;
using CCO::Utilities::CalibrationUtilities;
using QMF::CQMFDynPtr;
using QMF::CQMFPtr;
using QMF::IObject;
using QMF::IType;

/// One component and the values its type record must carry: the published names, identifier and
/// version of the module's two components.
struct Component {
  // Besides being compared with the record's name, this is the text ToString must return and the
  // input from which the expected secondary identifier is made.
  const char* fullName;
  const char* name;
  // Compared as text with GuidToString's result as well as parsed, so braces and letter case must
  // match that output exactly.
  const char* guidText;
  // Plain function pointers let one test body run on both classes, whose functions are static and
  // share no common base call.
  CQMFPtr<IType> (*getStaticType)();
  CQMFPtr<IObject> (*createObject)();
  // Whether an object offers the component's interface.
  bool (*hasInterface)(const CQMFPtr<IObject>&);
};

constexpr const char* kLibraryName = "Tavix.CCO.Utilities";
constexpr const char* kModuleName = "MTavix.CCO";
constexpr const char* kVersion = "2.1.73.0";

// The tests loop over this table, except the one that switches auto-delete off, which names both
// classes itself. The lambdas capture nothing, which is what lets them convert to the hasInterface
// pointer.
const Component kComponents[] = {
    {"Tavix.CCO.Utilities.CalibrationTOFUtilities", "CalibrationTOFUtilities",
     "{835056C9-3EA3-4763-8667-E63888C2D498}", &CalibrationTOFUtilities::GetStaticType,
     &CalibrationTOFUtilities::CreateObject,
     [](const CQMFPtr<IObject>& o) {
       return static_cast<bool>(CQMFDynPtr<CCO::ICalibrationTOFUtilities>(o));
     }},
    {"Tavix.CCO.Utilities.CalibrationUtilities", "CalibrationUtilities",
     "{F8685400-4C27-424A-9D4E-9F02D2EE53CA}", &CalibrationUtilities::GetStaticType,
     &CalibrationUtilities::CreateObject,
     [](const CQMFPtr<IObject>& o) {
       return static_cast<bool>(CQMFDynPtr<CCO::ICalibrationUtilities>(o));
     }},
};

// Whether two records carry the same values (they are never the same object).
void ExpectEqualContents(const CQMFPtr<IType>& a, const CQMFPtr<IType>& b, const char* what) {
  EXPECT_EQ(a->GetFullName(), b->GetFullName()) << what;
  EXPECT_EQ(a->GetLibraryName(), b->GetLibraryName()) << what;
  EXPECT_EQ(a->GetModuleName(), b->GetModuleName()) << what;
  EXPECT_EQ(a->GetVersion(), b->GetVersion()) << what;
  EXPECT_EQ(a->GetGuid(), b->GetGuid()) << what;
  EXPECT_EQ(a->GetSecondaryGuid(), b->GetSecondaryGuid()) << what;
  // The casts compare the two answers as plain true or false, whatever type IsCreatable returns.
  EXPECT_EQ(static_cast<bool>(a->IsCreatable()), static_cast<bool>(b->IsCreatable())) << what;
}

// False for a null pointer and for an object that does not derive from CQMF, because the
// dynamic_cast gives null in both cases. A true answer therefore also proves the base class.
bool IsAutoDeleted(const CQMFPtr<IObject>& object) {
  const auto* base = dynamic_cast<const QMF::CQMF*>(object.Get());
  return base != nullptr && base->IsAutoDeleteEnabled();
}

using ComponentRegistrationTest = LiveObjectTest;

TEST_F(ComponentRegistrationTest, TypeRecordCarriesTheComponentsNamesIdentifierAndVersion) {
  for (const Component& c : kComponents) {
    const CQMFPtr<IType> type = c.getStaticType();
    ASSERT_TRUE(type) << c.fullName;
    QMF_GUID expectedGuid;
    // Stops the test when the table's text does not parse, since expectedGuid would then hold no
    // meaningful value to compare with.
    ASSERT_TRUE(QMF::TryParseGuid(c.guidText, expectedGuid));

    EXPECT_EQ(type->GetFullName(), c.fullName);
    EXPECT_EQ(type->GetName(), c.name) << c.fullName;
    EXPECT_EQ(type->GetNamespace(), "Tavix.CCO.Utilities") << c.fullName;
    EXPECT_EQ(type->GetLibraryName(), kLibraryName) << c.fullName;
    EXPECT_EQ(type->GetModuleName(), kModuleName) << c.fullName;
    EXPECT_EQ(type->GetVersion(), kVersion) << c.fullName;
    EXPECT_EQ(type->GetGuid(), expectedGuid) << c.fullName;
    // The opposite direction of the parse above: the record's identifier must print back to the
    // very text in the table.
    EXPECT_EQ(QMF::GuidToString(type->GetGuid()), c.guidText) << c.fullName;
    EXPECT_EQ(type->GetSecondaryGuid(), QMF::Type::MakeSecondaryGuid(c.fullName)) << c.fullName;
    EXPECT_EQ(type->GetQualifiedName(),
              std::string(c.fullName) + ", " + kLibraryName + ", Version=" + kVersion);
    EXPECT_TRUE(type->IsCreatable()) << c.fullName;
    EXPECT_FALSE(type->IsCreatableWithArgs()) << c.fullName << ": no creation with arguments";
  }
}

TEST_F(ComponentRegistrationTest, EachCallMakesAFreshRecordWithEqualContents) {
  for (const Component& c : kComponents) {
    const CQMFPtr<IObject> object = c.createObject();
    const CQMFPtr<IType> first = object->GetType();
    const CQMFPtr<IType> second = object->GetType();
    const CQMFPtr<IType> statically = c.getStaticType();
    ASSERT_TRUE(first && second && statically) << c.fullName;

    EXPECT_FALSE(first.IsSameObject(second)) << c.fullName << ": GetType caches no record";
    EXPECT_FALSE(first.IsSameObject(statically)) << c.fullName;
    ExpectEqualContents(first, second, c.fullName);
    ExpectEqualContents(first, statically, c.fullName);
    // The object is still alive here, so a count of 1 shows that it kept no reference to the
    // record it handed out.
    EXPECT_EQ(RefCount(first.Get()), 1u) << c.fullName << ": the caller holds the only reference";
  }
}

TEST_F(ComponentRegistrationTest, CreateObjectHandsOutTheOnlyReferenceToAnAutoDeletedObject) {
  for (const Component& c : kComponents) {
    // Taken before anything is created for this component, so the later check is a difference and
    // does not depend on objects that already exist.
    const std::size_t liveBefore = QMF::GetLiveObjectCount();
    // Both the static function and the record's creation function.
    for (CQMFPtr<IObject> object : {c.createObject(), c.getStaticType()->CreateObject()}) {
      ASSERT_TRUE(object) << c.fullName;
      // The braced list keeps its own element until the loop ends and the loop variable is a copy
      // of it, which makes 1 + 1 = 2. Iterating by reference would change the expected number to
      // 1.
      EXPECT_EQ(RefCount(object.Get()), 2u) << c.fullName << ": the loop's copy and the original";
      EXPECT_TRUE(IsAutoDeleted(object)) << c.fullName;
      EXPECT_TRUE(c.hasInterface(object)) << c.fullName;
      EXPECT_EQ(object->ToString(), c.fullName) << "ToString names the type record";
    }
    // Each was destroyed by the release of its last reference.
    EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore) << c.fullName;

    // Held directly, without the list's extra copy, the object shows the single reference that its
    // creator handed out.
    const CQMFPtr<IObject> single = c.createObject();
    EXPECT_EQ(RefCount(single.Get()), 1u) << c.fullName;
  }
}

TEST_F(ComponentRegistrationTest, CloneIsAnotherAutoDeletedObjectOfTheSameType) {
  for (const Component& c : kComponents) {
    const CQMFPtr<IObject> original = c.createObject();
    // Taken after the original exists, so the clone alone accounts for the difference of one
    // checked below.
    const std::size_t liveBefore = QMF::GetLiveObjectCount();

    CQMFPtr<IObject> clone = original->Clone();

    ASSERT_TRUE(clone) << c.fullName;
    EXPECT_FALSE(clone.IsSameObject(original)) << c.fullName;
    EXPECT_EQ(RefCount(clone.Get()), 1u) << c.fullName;
    EXPECT_EQ(RefCount(original.Get()), 1u) << c.fullName << ": the original is not shared";
    EXPECT_TRUE(IsAutoDeleted(clone)) << c.fullName;
    EXPECT_TRUE(c.hasInterface(clone)) << c.fullName;
    EXPECT_EQ(clone->GetType()->GetFullName(), c.fullName);
    EXPECT_EQ(clone->GetType()->GetGuid(), original->GetType()->GetGuid()) << c.fullName;
    EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore + 1) << c.fullName;
    // Gives up the clone's only reference, so the live count must fall back at once, while the
    // original stays alive.
    clone.Reset();
    EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore) << c.fullName;
  }
}

TEST_F(ComponentRegistrationTest, CloneOfAnObjectWithAutoDeleteOffIsAutoDeleted) {
  // A copy takes the source's flag; cloning switches it on for the new object, whose owner is
  // the reference handed out.
  CalibrationUtilities utilities;
  // The source is a local variable whose life ends with its scope, so no reference count may
  // delete it.
  utilities.EnableAutoDelete(false);
  CalibrationTOFUtilities tofUtilities;
  tofUtilities.EnableAutoDelete(false);
  // The casts give both list elements the same pointer type, without which the list's element type
  // could not be deduced. Clone is then called through the base class.
  for (const QMF::CQMF* source :
       {static_cast<const QMF::CQMF*>(&utilities), static_cast<const QMF::CQMF*>(&tofUtilities)}) {
    const std::size_t liveBefore = QMF::GetLiveObjectCount();
    CQMFPtr<IObject> clone = source->Clone();
    EXPECT_TRUE(IsAutoDeleted(clone)) << source->ToString();
    clone.Reset();
    EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore) << source->ToString();
  }
}

TEST_F(ComponentRegistrationTest, RecordRefusesCreationWithArguments) {
  for (const Component& c : kComponents) {
    const CQMFPtr<IType> type = c.getStaticType();
    // The argument list holds one real value, so the call is the overload with arguments and not
    // the plain CreateObject that the record does support.
    const CQMFPtr<QMF::IException> e = CatchFrameworkException(
        [&] { type->CreateObject(std::vector<CQMFPtr<IObject>>{QMF::Int32::Create(1)}); });
    ASSERT_TRUE(e) << c.fullName;
    EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.NotCreatable") << c.fullName;
  }
}

TEST_F(ComponentRegistrationTest, ConcurrentFirstCallsOfGetStaticTypeGiveEqualRecords) {
  // Run as its own process (each test is one under CTest), this makes the first calls of both
  // components' GetStaticType, which initialise the record values, arrive together.
  constexpr std::size_t kThreads = 16;
  // Sized before any thread starts, so the vector never reallocates and no lock is needed: each
  // thread writes only its own slots. With 16 threads and 2 components there are 32 slots, and
  // thread 3 stores component 1 at 3 * 2 + 1 = 7.
  std::vector<CQMFPtr<IType>> records(kThreads * std::size(kComponents));
  std::atomic<std::size_t> waiting{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    // The index t is captured by value because the loop goes on changing it. The rest is captured
    // by reference, which holds because the threads are joined before these locals go.
    threads.emplace_back([&records, &waiting, &go, t] {
      // Reports that the thread is running before it spins on go, so the main thread can tell when
      // all 16 have arrived.
      waiting.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      // Half the threads start with the other component, so both first calls overlap.
      for (std::size_t i = 0; i < std::size(kComponents); ++i) {
        // Even threads visit component 0 and then 1, odd ones 1 and then 0: for t = 3 the values
        // are (0 + 3) % 2 = 1 and (1 + 3) % 2 = 0. The slot depends on k, not on i, so the
        // visiting order does not change where a record lands.
        const std::size_t k = (i + t) % std::size(kComponents);
        records[t * std::size(kComponents) + k] = kComponents[k].getStaticType();
      }
    });
  }
  while (waiting.load() < kThreads) std::this_thread::yield();
  // Set only once every thread has been counted, so that none gets a head start from being created
  // earlier.
  go.store(true);
  // The joins must come before the checks: they make the threads' writes to records visible here
  // and rule out reading a slot that is still being written.
  for (std::thread& thread : threads) thread.join();

  for (std::size_t k = 0; k < std::size(kComponents); ++k) {
    // Thread 0's slots are the first ones, 0 * 2 + k = k, so its record serves as the reference
    // and the inner loop starts at thread 1.
    const CQMFPtr<IType>& reference = records[k];
    ASSERT_TRUE(reference) << kComponents[k].fullName;
    EXPECT_EQ(reference->GetFullName(), kComponents[k].fullName);
    for (std::size_t t = 1; t < kThreads; ++t) {
      const CQMFPtr<IType>& record = records[t * std::size(kComponents) + k];
      ASSERT_TRUE(record) << kComponents[k].fullName << " thread " << t;
      // Even calls that overlap must each get a record of their own, with equal values but never a
      // shared object.
      EXPECT_FALSE(record.IsSameObject(reference));
      ExpectEqualContents(record, reference, kComponents[k].fullName);
    }
  }
}

}  // namespace
}  // namespace Tavix::Testing
