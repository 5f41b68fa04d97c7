// The operations that build on a search of the component call it through the component's own
// interface, so that a class overriding the search changes them too.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "chains/ChainKinds.h"
#include "chains/TestCheckerFactory.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using CCO::Utilities::CalibrationUtilities;

// Answers every search with checkers and an HPC transformator of its own, which are in no chain,
// and records how it was asked.
class RedirectingUtilities : public CalibrationUtilities {
 public:
  QMF::CQMFPtr<CCO::ICalibrationTransformatorRawBoundsChecker> FindRawBoundsChecker(
      TransformatorPtr transformator) override {
    Record(transformator);
    return rawChecker;
  }
  QMF::CQMFPtr<CCO::ICalibrationTransformatorIndexBoundsChecker> FindIndexBoundsChecker(
      TransformatorPtr transformator) override {
    Record(transformator);
    return indexChecker;
  }
  QMF::CQMFPtr<CCO::ICalibrationTransformatorHPC> FindTransformatorHPC(
      TransformatorPtr transformator) override {
    Record(transformator);
    return hpc;
  }

  QMF::CQMFPtr<FakeRawBoundsChecker> rawChecker = MakeFake<FakeRawBoundsChecker>();
  QMF::CQMFPtr<FakeIndexBoundsChecker> indexChecker = MakeFake<FakeIndexBoundsChecker>();
  QMF::CQMFPtr<FakeHPC> hpc = MakeFake<FakeHPC>();
  int searches = 0;
  const void* searchedObject = nullptr;
  std::uint32_t searchedRefCount = 0;

 private:
  void Record(const TransformatorPtr& transformator) {
    ++searches;
    searchedObject = transformator.GetBaseAddress();
    searchedRefCount = transformator ? RefCount(transformator.Get()) : 0;
  }
};

class OwnInterfaceTest : public LiveObjectTest {};

TEST_F(OwnInterfaceTest, OperationsBuiltOnASearchUseTheOverriddenSearchWithTheirOwnCopy) {
  using Operation = std::function<bool(CCO::ICalibrationUtilities&, RedirectingUtilities&,
                                       const TransformatorPtr&)>;
  struct TestCase {
    const char* name;
    // Runs the operation on a plain transformator and tells whether its result came from the
    // redirected search (a plain transformator has no checker or HPC transformator of its own).
    Operation run;
  };
  const TestCase kCases[] = {
      // Has answers from the search it is given.
      {"HasRawBoundsChecker",
       [](CCO::ICalibrationUtilities& u, RedirectingUtilities&, const TransformatorPtr& t) {
         return static_cast<bool>(u.HasRawBoundsChecker(t));
       }},
      {"HasIndexBoundsChecker",
       [](CCO::ICalibrationUtilities& u, RedirectingUtilities&, const TransformatorPtr& t) {
         return static_cast<bool>(u.HasIndexBoundsChecker(t));
       }},
      {"HasTransformatorHPC",
       [](CCO::ICalibrationUtilities& u, RedirectingUtilities&, const TransformatorPtr& t) {
         return static_cast<bool>(u.HasTransformatorHPC(t));
       }},
      // Get reads the checker the search gives.
      {"GetRawBounds",
       [](CCO::ICalibrationUtilities& u, RedirectingUtilities& r, const TransformatorPtr& t) {
         r.rawChecker->bounds.lower = 41.0;
         double lower = 0.0;
         double upper = 0.0;
         return u.GetRawBounds(t, lower, upper) && lower == 41.0;
       }},
      {"GetIndexBounds",
       [](CCO::ICalibrationUtilities& u, RedirectingUtilities& r, const TransformatorPtr& t) {
         r.indexChecker->bounds.lower = 42.0;
         std::int32_t lower = 0;
         std::int32_t upper = 0;
         return u.GetIndexBounds(t, lower, upper) && lower == 42;
       }},
      {"GetIndexBoundsReal64",
       [](CCO::ICalibrationUtilities& u, RedirectingUtilities& r, const TransformatorPtr& t) {
         r.indexChecker->bounds.lower = 43.0;
         double lower = 0.0;
         double upper = 0.0;
         return u.GetIndexBoundsReal64(t, lower, upper) && lower == 43.0;
       }},
      // Set changes the checker the search gives and returns it, creating none.
      {"SetRawBounds",
       [](CCO::ICalibrationUtilities& u, RedirectingUtilities& r, const TransformatorPtr& t) {
         return u.SetRawBounds(t, 1.0, 2.0) == r.rawChecker && r.rawChecker->bounds.upper == 2.0;
       }},
      {"SetIndexBounds",
       [](CCO::ICalibrationUtilities& u, RedirectingUtilities& r, const TransformatorPtr& t) {
         return u.SetIndexBounds(t, 1, 3) == r.indexChecker && r.indexChecker->bounds.upper == 3.0;
       }},
      {"SetIndexBoundsReal64",
       [](CCO::ICalibrationUtilities& u, RedirectingUtilities& r, const TransformatorPtr& t) {
         return u.SetIndexBoundsReal64(t, 1.0, 4.0) == r.indexChecker &&
                r.indexChecker->bounds.upper == 4.0;
       }},
  };
  for (const TestCase& c : kCases) {
    // A factory is in place so that a wrongly created checker shows as a creation, not a failure.
    const ScopedCheckerFactory factory(CheckerOutcome::kFakeChecker);
    auto* redirecting = new RedirectingUtilities;
    const QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities(redirecting);
    const TransformatorPtr plain = AsTransformator(MakeFake<FakeTransformator>());
    // While the search runs, the plain transformator is held here, by the operation's argument and
    // by the copy the operation hands to the search.
    const std::uint32_t heldHere = RefCount(plain.Get());
    EXPECT_TRUE(c.run(*utilities, *redirecting, plain)) << c.name;
    EXPECT_EQ(redirecting->searches, 1) << c.name;
    EXPECT_EQ(redirecting->searchedObject, plain.GetBaseAddress()) << c.name;
    EXPECT_EQ(redirecting->searchedRefCount, heldHere + 2) << c.name;
    EXPECT_TRUE(factory.Creations().empty()) << c.name;
    EXPECT_EQ(RefCount(plain.Get()), heldHere) << c.name;
  }
}

}  // namespace
}  // namespace Tavix::Testing
