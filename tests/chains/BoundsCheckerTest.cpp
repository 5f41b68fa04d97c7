// Setting and reading the bounds of a chain's bounds checker through CalibrationUtilities, run
// alike for raw bounds, index bounds as doubles and index bounds as ints; new checkers come from
// an in-process test factory.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "chains/ChainCases.h"
#include "chains/ChainKinds.h"
#include "chains/TestCheckerFactory.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

/// Bounds that every checker level starts with are kInitialLower + level and kInitialUpper +
/// level, so that each level's bounds tell which level was read. Whole numbers, for the int form.
constexpr double kInitialLower = 100.0;
constexpr double kInitialUpper = 200.0;
/// Values an output holds before a read that must not write it.
constexpr double kUntouchedLower = -77.0;
constexpr double kUntouchedUpper = -88.0;
/// Bounds the tests set; whole numbers, for the int form.
constexpr double kNewLower = 5.0;
constexpr double kNewUpper = 6.0;

template <class Form>
class BoundsCheckerTest : public LiveObjectTest {
 protected:
  // The level as the fake checker it is; null when it is of no checker kind of this form.
  static typename Form::Fake* CheckerAt(const FakeChainBuilder& chain, int level) {
    return dynamic_cast<typename Form::Fake*>(chain.Level(level).Get());
  }

  // Gives every checker level of the form its own initial bounds.
  static void NumberTheCheckers(const FakeChainBuilder& chain) {
    for (int level = 0; level < chain.LevelCount(); ++level) {
      if (auto* checker = CheckerAt(chain, level)) {
        checker->bounds.lower = kInitialLower + level;
        checker->bounds.upper = kInitialUpper + level;
      }
    }
  }

  QMF::CQMFPtr<CCO::ICalibrationUtilities> m_utilities = MakeUtilities();
};

TYPED_TEST_SUITE(BoundsCheckerTest, BoundsForms, KindName);

TYPED_TEST(BoundsCheckerTest, SetChangesTheOutermostCheckerOrWrapsTheWholeChainInANewOne) {
  for (const ChainCase& c : kChainCases) {
    const ScopedCheckerFactory factory(CheckerOutcome::kFakeChecker);
    const FakeChainBuilder chain = MakeChain<TypeParam>(c.chain);
    this->NumberTheCheckers(chain);
    {
      const TransformatorPtr result =
          TypeParam::Set(*this->m_utilities, chain.Outermost(), kNewLower, kNewUpper);
      ASSERT_TRUE(result) << c.chain;
      if (c.found != kNoLevel) {
        // The checker found is the result (not the outermost level) and holds the new bounds.
        EXPECT_EQ(chain.IndexOf(result), c.found) << c.chain;
        EXPECT_TRUE(factory.Creations().empty()) << c.chain;
        EXPECT_EQ(chain.Describe(chain.Outermost()), c.chain) << c.chain;
      } else {
        // A new checker wraps the whole chain, which itself is unchanged. (It was asked for in
        // version "2.1.73.0": the scope's decoy refuses any other request.)
        EXPECT_EQ(chain.IndexOf(result), kNotALevel) << c.chain;
        EXPECT_EQ(chain.Describe(result), std::string("?") + c.chain) << c.chain;
        ASSERT_EQ(factory.Creations().size(), 1u) << c.chain;
        const CheckerCreation& creation = factory.Creations().front();
        EXPECT_EQ(creation.classId, TypeParam::ClassId()) << c.chain;
        EXPECT_EQ(creation.argumentCount, 3u) << c.chain;
        EXPECT_EQ(creation.wrapped, chain.Outermost().GetBaseAddress()) << c.chain;
        EXPECT_EQ(creation.lower, kNewLower) << c.chain;
        EXPECT_EQ(creation.upper, kNewUpper) << c.chain;
      }
      const auto* checker = dynamic_cast<const typename TypeParam::Fake*>(result.Get());
      ASSERT_NE(checker, nullptr) << c.chain;
      EXPECT_EQ(checker->bounds.lower, kNewLower) << c.chain;
      EXPECT_EQ(checker->bounds.upper, kNewUpper) << c.chain;
    }
    // Only the checker found is changed; every other checker keeps its bounds.
    for (int level = 0; level < chain.LevelCount(); ++level) {
      const auto* checker = this->CheckerAt(chain, level);
      if (checker == nullptr || level == c.found) continue;
      EXPECT_EQ(checker->bounds.lower, kInitialLower + level) << c.chain << " level " << level;
      EXPECT_EQ(checker->bounds.setCalls, 0) << c.chain << " level " << level;
    }
    EXPECT_EQ(chain.GetDecoratedCalls(), c.findCalls) << c.chain;
    EXPECT_EQ(chain.RefCounts(), chain.ExpectedRefCounts()) << c.chain;
  }
}

TYPED_TEST(BoundsCheckerTest, GetReadsTheOutermostCheckerOrLeavesTheOutputsAlone) {
  for (const ChainCase& c : kChainCases) {
    const FakeChainBuilder chain = MakeChain<TypeParam>(c.chain);
    this->NumberTheCheckers(chain);
    double lower = kUntouchedLower;
    double upper = kUntouchedUpper;
    const bool found = TypeParam::Get(*this->m_utilities, chain.Outermost(), lower, upper);
    EXPECT_EQ(found, c.found != kNoLevel) << c.chain;
    EXPECT_EQ(lower, found ? kInitialLower + c.found : kUntouchedLower) << c.chain;
    EXPECT_EQ(upper, found ? kInitialUpper + c.found : kUntouchedUpper) << c.chain;
    EXPECT_EQ(chain.GetDecoratedCalls(), c.findCalls) << c.chain;
    EXPECT_EQ(chain.RefCounts(), chain.ExpectedRefCounts()) << c.chain;
  }
}

TYPED_TEST(BoundsCheckerTest, BoundsPassOnUnchangedWhateverTheirOrder) {
  struct TestCase {
    double lower;
    double upper;
  };
  using Int32Limits = std::numeric_limits<std::int32_t>;
  const TestCase kCases[] = {
      // Lower above upper is not refused, swapped or clipped.
      {10.0, 5.0},
      {0.0, -1.0},
      // An empty range and a single point are passed as they are.
      {0.0, 0.0},
      {-3.0, -3.0},
      // The ends of the int range reach the checker exactly in every form.
      {Int32Limits::min(), Int32Limits::max()},
      {Int32Limits::max(), Int32Limits::min()},
  };
  for (const TestCase& c : kCases) {
    for (const char* description : {"DKT", "T"}) {
      const ScopedCheckerFactory factory(CheckerOutcome::kFakeChecker);
      const FakeChainBuilder chain = MakeChain<TypeParam>(description);
      const TransformatorPtr checker =
          TypeParam::Set(*this->m_utilities, chain.Outermost(), c.lower, c.upper);
      const auto* fake = dynamic_cast<const typename TypeParam::Fake*>(checker.Get());
      ASSERT_NE(fake, nullptr) << description << " " << c.lower << ".." << c.upper;
      EXPECT_EQ(fake->bounds.lower, c.lower) << description << " " << c.lower << ".." << c.upper;
      EXPECT_EQ(fake->bounds.upper, c.upper) << description << " " << c.lower << ".." << c.upper;
      double lower = kUntouchedLower;
      double upper = kUntouchedUpper;
      EXPECT_TRUE(TypeParam::Get(*this->m_utilities, checker, lower, upper));
      EXPECT_EQ(lower, c.lower) << description << " " << c.lower << ".." << c.upper;
      EXPECT_EQ(upper, c.upper) << description << " " << c.lower << ".." << c.upper;
    }
  }
}

TYPED_TEST(BoundsCheckerTest, ASecondSetFindsTheCreatedCheckerOnlyWhenGivenTheFirstResult) {
  const ScopedCheckerFactory factory(CheckerOutcome::kFakeChecker);
  const FakeChainBuilder chain = MakeChain<TypeParam>("T");
  const TransformatorPtr first = TypeParam::Set(*this->m_utilities, chain.Outermost(), 1.0, 2.0);
  ASSERT_EQ(factory.Creations().size(), 1u);

  // Given the first result, the second call finds its checker and only changes the bounds.
  const TransformatorPtr again = TypeParam::Set(*this->m_utilities, first, 3.0, 4.0);
  EXPECT_TRUE(again == first);
  EXPECT_EQ(factory.Creations().size(), 1u);

  // Given the plain transformator again, it creates a second, separate checker.
  const TransformatorPtr separate = TypeParam::Set(*this->m_utilities, chain.Outermost(), 5.0, 6.0);
  EXPECT_EQ(factory.Creations().size(), 2u);
  EXPECT_TRUE(separate != first);
  EXPECT_EQ(chain.Describe(separate), "?T");

  double lower = 0.0;
  double upper = 0.0;
  ASSERT_TRUE(TypeParam::Get(*this->m_utilities, first, lower, upper));
  EXPECT_EQ(lower, 3.0);
  EXPECT_EQ(upper, 4.0);
  ASSERT_TRUE(TypeParam::Get(*this->m_utilities, separate, lower, upper));
  EXPECT_EQ(lower, 5.0);
  EXPECT_EQ(upper, 6.0);
  EXPECT_EQ(chain.Describe(chain.Outermost()), "T");
  EXPECT_FALSE(TypeParam::Has(*this->m_utilities, chain.Outermost()));
}

TYPED_TEST(BoundsCheckerTest, ACreatedCheckerReadsBackAndRemovesToTheOriginalChain) {
  const ScopedCheckerFactory factory(CheckerOutcome::kFakeChecker);
  const FakeChainBuilder chain = MakeChain<TypeParam>("DT");
  const TransformatorPtr checker =
      TypeParam::Set(*this->m_utilities, chain.Outermost(), kNewLower, kNewUpper);
  EXPECT_TRUE(TypeParam::Has(*this->m_utilities, checker));
  double lower = kUntouchedLower;
  double upper = kUntouchedUpper;
  ASSERT_TRUE(TypeParam::Get(*this->m_utilities, checker, lower, upper));
  EXPECT_EQ(lower, kNewLower);
  EXPECT_EQ(upper, kNewUpper);
  EXPECT_TRUE(TypeParam::Remove(*this->m_utilities, checker) == chain.Outermost());
}

TYPED_TEST(BoundsCheckerTest, CreationThatGivesNoCheckerGivesANullResultAndFailuresPassThrough) {
  struct TestCase {
    CheckerOutcome outcome;  // what the factory hands back
    bool givesChecker;       // whether the result is a checker
    bool throws;             // whether the operation throws the factory's exception
  };
  const TestCase kCases[] = {
      // The normal case, for contrast.
      {CheckerOutcome::kFakeChecker, true, false},
      // A transformator that lacks the checker interface is no checker: null, no exception.
      {CheckerOutcome::kObjectWithoutInterface, false, false},
      {CheckerOutcome::kNullObject, false, false},
      // The framework's failure reaches the caller unchanged.
      {CheckerOutcome::kThrows, false, true},
  };
  for (const TestCase& c : kCases) {
    // "0": a null transformator is handed to the framework as a null first argument.
    for (const char* description : {"T", "0"}) {
      const std::string context =
          std::string(description) + " outcome " + std::to_string(static_cast<int>(c.outcome));
      const ScopedCheckerFactory factory(c.outcome);
      const FakeChainBuilder chain = MakeChain<TypeParam>(description);
      if (c.throws) {
        EXPECT_THROW(TypeParam::Set(*this->m_utilities, chain.Outermost(), kNewLower, kNewUpper),
                     QMF::CQMFPtr<QMF::IException>)
            << context;
      } else {
        const TransformatorPtr result =
            TypeParam::Set(*this->m_utilities, chain.Outermost(), kNewLower, kNewUpper);
        EXPECT_EQ(static_cast<bool>(result), c.givesChecker) << context;
      }
      ASSERT_EQ(factory.Creations().size(), 1u) << context;
      EXPECT_EQ(factory.Creations().front().wrapped, chain.Outermost().GetBaseAddress()) << context;
      EXPECT_EQ(chain.Describe(chain.Outermost()), description) << context;
      EXPECT_EQ(chain.RefCounts(), chain.ExpectedRefCounts()) << context;
    }
  }
}

TYPED_TEST(BoundsCheckerTest, AnUpperSetterThatThrowsLeavesTheNewLowerInPlace) {
  const FakeChainBuilder chain = MakeChain<TypeParam>("DKT");
  this->NumberTheCheckers(chain);
  auto* checker = this->CheckerAt(chain, 1);
  checker->bounds.throwOnSetUpper = true;
  EXPECT_THROW(TypeParam::Set(*this->m_utilities, chain.Outermost(), kNewLower, kNewUpper),
               QMF::CQMFPtr<QMF::IException>);
  EXPECT_EQ(checker->bounds.lower, kNewLower);
  EXPECT_EQ(checker->bounds.upper, kInitialUpper + 1);
  EXPECT_EQ(chain.Describe(chain.Outermost()), "DKT");
  EXPECT_EQ(chain.RefCounts(), chain.ExpectedRefCounts());
}

TYPED_TEST(BoundsCheckerTest, AnUpperGetterThatThrowsLeavesTheLowerOutputWritten) {
  const FakeChainBuilder chain = MakeChain<TypeParam>("DKT");
  this->NumberTheCheckers(chain);
  this->CheckerAt(chain, 1)->bounds.throwOnGetUpper = true;
  double lower = kUntouchedLower;
  double upper = kUntouchedUpper;
  EXPECT_THROW(TypeParam::Get(*this->m_utilities, chain.Outermost(), lower, upper),
               QMF::CQMFPtr<QMF::IException>);
  EXPECT_EQ(lower, kInitialLower + 1);
  EXPECT_EQ(upper, kUntouchedUpper);
  EXPECT_EQ(chain.RefCounts(), chain.ExpectedRefCounts());
}

TYPED_TEST(BoundsCheckerTest, AFailingSearchFailsSetAndGetWithEveryReferenceReleased) {
  const ScopedCheckerFactory factory(CheckerOutcome::kFakeChecker);
  const FakeChainBuilder chain = MakeChain<TypeParam>("DKT");
  chain.Decorator(0).throwOnGetDecorated = true;
  double lower = kUntouchedLower;
  double upper = kUntouchedUpper;
  EXPECT_THROW(TypeParam::Set(*this->m_utilities, chain.Outermost(), kNewLower, kNewUpper),
               QMF::CQMFPtr<QMF::IException>);
  EXPECT_THROW(TypeParam::Get(*this->m_utilities, chain.Outermost(), lower, upper),
               QMF::CQMFPtr<QMF::IException>);
  EXPECT_TRUE(factory.Creations().empty());
  EXPECT_EQ(lower, kUntouchedLower);
  EXPECT_EQ(this->CheckerAt(chain, 1)->bounds.setCalls, 0);
  EXPECT_EQ(chain.RefCounts(), chain.ExpectedRefCounts());
}

}  // namespace
}  // namespace Tavix::Testing
