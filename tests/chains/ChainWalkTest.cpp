// The chain search and splice of CalibrationUtilities (Find, Has and Remove of raw-bounds
// checkers, index-bounds checkers and HPC transformators), run alike for each kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chains/ChainCases.h"
#include "chains/ChainKinds.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

template <class Kind>
class ChainWalkTest : public LiveObjectTest {
 protected:
  QMF::CQMFPtr<CCO::ICalibrationUtilities> m_utilities = MakeUtilities();
};

TYPED_TEST_SUITE(ChainWalkTest, ChainKinds, KindName);

// Whole-chain expectations shared by every test: the levels are held only by the builder and the
// links of the chain, so no operation kept or lost a reference.
void ExpectOnlyChainReferences(const FakeChainBuilder& chain, const std::string& context) {
  EXPECT_EQ(chain.RefCounts(), chain.ExpectedRefCounts()) << context;
}

std::string NoSetCalls(const FakeChainBuilder& chain) {
  std::string calls = chain.SetDecoratedCalls();
  for (char& call : calls) {
    if (call != '-') call = '0';
  }
  return calls;
}

TYPED_TEST(ChainWalkTest, FindReturnsTheOutermostLevelOfTheKindAndChangesNothing) {
  for (const ChainCase& c : kChainCases) {
    const FakeChainBuilder chain = MakeChain<TypeParam>(c.chain);
    {
      const QMF::CQMFPtr<QMF::IObject> found =
          TypeParam::Find(*this->m_utilities, chain.Outermost());
      EXPECT_EQ(chain.IndexOf(found), c.found) << c.chain;
    }
    EXPECT_EQ(chain.GetDecoratedCalls(), c.findCalls) << c.chain;
    EXPECT_EQ(chain.SetDecoratedCalls(), NoSetCalls(chain)) << c.chain;
    EXPECT_EQ(chain.Describe(chain.Outermost()), c.chain) << c.chain;
    ExpectOnlyChainReferences(chain, c.chain);
  }
}

TYPED_TEST(ChainWalkTest, HasIsTrueExactlyWhenTheSearchFindsALevel) {
  for (const ChainCase& c : kChainCases) {
    const FakeChainBuilder chain = MakeChain<TypeParam>(c.chain);
    EXPECT_EQ(TypeParam::Has(*this->m_utilities, chain.Outermost()), c.found != kNoLevel)
        << c.chain;
    EXPECT_EQ(chain.GetDecoratedCalls(), c.findCalls) << c.chain;
    EXPECT_EQ(chain.Describe(chain.Outermost()), c.chain) << c.chain;
    ExpectOnlyChainReferences(chain, c.chain);
  }
}

TYPED_TEST(ChainWalkTest, RemoveSplicesOutOnlyTheOutermostLevelOfTheKind) {
  for (const ChainCase& c : kChainCases) {
    const FakeChainBuilder chain = MakeChain<TypeParam>(c.chain);
    {
      const TransformatorPtr result = TypeParam::Remove(*this->m_utilities, chain.Outermost());
      EXPECT_EQ(chain.IndexOf(result), c.removeResult) << c.chain;
      EXPECT_EQ(chain.Describe(result), c.afterRemove) << c.chain;
    }
    std::string expectedSetCalls = NoSetCalls(chain);
    if (c.splicedParent != kNoLevel)
      expectedSetCalls[static_cast<std::size_t>(c.splicedParent)] = '1';
    EXPECT_EQ(chain.SetDecoratedCalls(), expectedSetCalls) << c.chain;
    EXPECT_EQ(chain.GetDecoratedCalls(), c.removeCalls) << c.chain;
    ExpectOnlyChainReferences(chain, c.chain);
  }
}

TYPED_TEST(ChainWalkTest, TheSplicedOutLevelStillWrapsItsInnerTransformator) {
  const FakeChainBuilder chain = MakeChain<TypeParam>("DKT");
  TypeParam::Remove(*this->m_utilities, chain.Outermost());
  EXPECT_EQ(chain.Describe(chain.Outermost()), "DT");
  EXPECT_EQ(chain.Describe(chain.Level(1)), "KT");
  ExpectOnlyChainReferences(chain, "DKT");
}

TYPED_TEST(ChainWalkTest, ASecondRemoveOnTheResultTakesOutTheNextLevelOfTheKind) {
  struct TestCase {
    const char* chain;        // with two levels of the kind
    const char* afterFirst;   // the chain read from the first removal's result
    const char* afterSecond;  // the chain read from the second removal's result
  };
  const TestCase kCases[] = {
      // The outer one outermost: the first removal hands back the rest, which still has one.
      {"KDKT", "DKT", "DT"},
      // Both inside: each removal splices one out of the same outermost decorator's chain.
      {"DKDKT", "DDKT", "DDT"},
      // Directly stacked: the first removal gives the second, the second what it wraps.
      {"KKT", "KT", "T"},
  };
  for (const TestCase& c : kCases) {
    const FakeChainBuilder chain = MakeChain<TypeParam>(c.chain);
    {
      const TransformatorPtr first = TypeParam::Remove(*this->m_utilities, chain.Outermost());
      EXPECT_EQ(chain.Describe(first), c.afterFirst) << c.chain;
      const TransformatorPtr second = TypeParam::Remove(*this->m_utilities, first);
      EXPECT_EQ(chain.Describe(second), c.afterSecond) << c.chain;
      EXPECT_FALSE(TypeParam::Has(*this->m_utilities, second)) << c.chain;
    }
    ExpectOnlyChainReferences(chain, c.chain);
  }
}

TYPED_TEST(ChainWalkTest, ExceptionsOfTheChainPassThroughWithEveryReferenceReleased) {
  struct TestCase {
    const char* chain;
    int getThrowsAt;    // the level whose GetDecoratedTransformator throws; kNoLevel for none
    int setThrowsAt;    // the level whose SetDecoratedTransformator throws; kNoLevel for none
    bool searchThrows;  // whether Find and Has throw
    bool removeThrows;  // whether Remove throws
  };
  const TestCase kCases[] = {
      // A decorator above the level of the kind fails: every walk fails there.
      {"DKT", 0, kNoLevel, true, true},
      {"DDKT", 1, kNoLevel, true, true},
      // A decorator fails on a chain with no level of the kind: the search fails too.
      {"DDT", 1, kNoLevel, true, true},
      // The level of the kind itself fails: the search never asks it, the removal must.
      {"DKT", 1, kNoLevel, false, true},
      {"KT", 0, kNoLevel, false, true},
      // The re-link fails: the chain stays as it was.
      {"DKT", kNoLevel, 0, false, true},
  };
  for (const TestCase& c : kCases) {
    const FakeChainBuilder chain = MakeChain<TypeParam>(c.chain);
    if (c.getThrowsAt != kNoLevel) chain.Decorator(c.getThrowsAt).throwOnGetDecorated = true;
    if (c.setThrowsAt != kNoLevel) chain.Decorator(c.setThrowsAt).throwOnSetDecorated = true;
    const std::string context = std::string(c.chain) + " failing at " +
                                std::to_string(c.getThrowsAt) + "/" + std::to_string(c.setThrowsAt);
    auto find = [&] { TypeParam::Find(*this->m_utilities, chain.Outermost()); };
    auto has = [&] { TypeParam::Has(*this->m_utilities, chain.Outermost()); };
    auto remove = [&] { TypeParam::Remove(*this->m_utilities, chain.Outermost()); };
    if (c.searchThrows) {
      EXPECT_THROW(find(), QMF::CQMFPtr<QMF::IException>) << context;
      EXPECT_THROW(has(), QMF::CQMFPtr<QMF::IException>) << context;
    } else {
      EXPECT_NO_THROW(find()) << context;
      EXPECT_NO_THROW(has()) << context;
    }
    if (c.removeThrows) {
      EXPECT_THROW(remove(), QMF::CQMFPtr<QMF::IException>) << context;
    } else {
      EXPECT_NO_THROW(remove()) << context;
    }
    EXPECT_EQ(chain.Describe(chain.Outermost()), c.chain) << context;
    ExpectOnlyChainReferences(chain, context);
  }
}

// An HPC transformator that breaks the contract of its kind: it is no decorator.
class HPCWithoutDecorator : public FakeTransformator,
                            public virtual CCO::ICalibrationTransformatorHPC {
 public:
  std::vector<double> GetCorrectionCoefficients() override { return {}; }
  void SetCorrectionCoefficients(const std::vector<double>&) override {}
};

class BrokenLevelTest : public LiveObjectTest {
 protected:
  QMF::CQMFPtr<CCO::ICalibrationUtilities> m_utilities = MakeUtilities();
};

// Nothing is known of what such a level wraps, so it counts as the end of the chain: the walks
// never dereference a missing decorator view.
TEST_F(BrokenLevelTest, ALevelOfTheKindThatIsNoDecoratorCountsAsWrappingNothing) {
  const TransformatorPtr broken = AsTransformator(MakeFake<HPCWithoutDecorator>());
  const QMF::CQMFPtr<FakeDecorator> outer = MakeFake<FakeDecorator>(broken);
  const TransformatorPtr chain = AsTransformator(outer);

  EXPECT_TRUE(m_utilities->FindTransformatorHPC(chain) == broken);
  EXPECT_FALSE(m_utilities->RemoveTransformatorHPC(broken));
  EXPECT_TRUE(m_utilities->RemoveTransformatorHPC(chain) == chain);
  EXPECT_FALSE(outer->decorated);
  EXPECT_EQ(RefCount(broken.Get()), 1u);
}

}  // namespace
}  // namespace Tavix::Testing
