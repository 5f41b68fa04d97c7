// Tests of GetInnermostTransformator over chains of fake decorators, bounds checkers and HPC
// transformators: the level returned, the calls made on each level, and the reference counts
// of every level after a return and after an exception.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "calibration/CalibrationUtilities.h"
#include "support/CatchException.h"
#include "support/FakeChain.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using CCO::ICalibrationTransformator;
using QMF::CQMFPtr;

/// The kinds of decorating level a chain is built from.
enum class Level { kDecorator, kRawChecker, kIndexChecker, kHPC };

const char* LevelName(Level level) {
  switch (level) {
    case Level::kDecorator:
      return "decorator";
    case Level::kRawChecker:
      return "raw-bounds checker";
    case Level::kIndexChecker:
      return "index-bounds checker";
    case Level::kHPC:
      return "HPC";
  }
  return "?";
}

/// A chain of fakes, outermost first, ending in a plain fake transformator or in null.
struct Chain {
  std::vector<CQMFPtr<FakeDecorator>> decorators;  // outermost first
  CQMFPtr<FakeTransformator> plain;                // null when the innermost decorator wraps null
  CQMFPtr<ICalibrationTransformator> outermost;

  /// Every level as an object, outermost first, for reading reference counts.
  std::vector<const QMF::IObject*> Levels() const {
    std::vector<const QMF::IObject*> levels;
    for (const auto& decorator : decorators) levels.push_back(decorator.Get());
    if (plain) levels.push_back(plain.Get());
    return levels;
  }
  std::vector<std::uint32_t> Counts() const {
    std::vector<std::uint32_t> counts;
    for (const QMF::IObject* level : Levels()) counts.push_back(RefCount(level));
    return counts;
  }
};

CQMFPtr<FakeDecorator> MakeLevel(Level level, const CQMFPtr<ICalibrationTransformator>& inner) {
  switch (level) {
    case Level::kDecorator:
      return MakeFake<FakeDecorator>(inner);
    case Level::kRawChecker:
      return MakeFake<FakeRawBoundsChecker>(inner);
    case Level::kIndexChecker:
      return MakeFake<FakeIndexBoundsChecker>(inner);
    case Level::kHPC:
      return MakeFake<FakeHPC>(inner);
  }
  return nullptr;
}

Chain BuildChain(const std::vector<Level>& levels, bool endsInPlain) {
  Chain chain;
  CQMFPtr<ICalibrationTransformator> inner;
  if (endsInPlain) {
    chain.plain = MakeFake<FakeTransformator>();
    inner = AsTransformator(chain.plain);
  }
  chain.decorators.resize(levels.size());
  for (std::size_t i = levels.size(); i-- > 0;) {
    chain.decorators[i] = MakeLevel(levels[i], inner);
    inner = AsTransformator(chain.decorators[i]);
  }
  chain.outermost = inner;
  return chain;
}

std::string Describe(const std::vector<Level>& levels, bool endsInPlain) {
  std::string text;
  for (const Level level : levels) text += std::string(LevelName(level)) + " > ";
  return text + (endsInPlain ? "plain" : "null");
}

class InnermostTransformatorTest : public LiveObjectTest {
 protected:
  void SetUp() override {
    LiveObjectTest::SetUp();
    utilities =
        CQMFPtr<CCO::ICalibrationUtilities>(CCO::Utilities::CalibrationUtilities::CreateObject());
    ASSERT_TRUE(utilities);
  }
  void TearDown() override {
    utilities.Reset();
    LiveObjectTest::TearDown();
  }

  CQMFPtr<CCO::ICalibrationUtilities> utilities;
};

TEST_F(InnermostTransformatorTest, WalksEveryKindOfDecoratorToTheInnermostLevel) {
  using L = Level;
  struct TestCase {
    std::vector<Level> levels;  // decorating levels, outermost first
    bool endsInPlain;           // false: the innermost decorator wraps null
  };
  const TestCase kCases[] = {
      // A transformator that is no decorator is itself the innermost level.
      {{}, true},
      // Plain decorators, one and three deep.
      {{L::kDecorator}, true},
      {{L::kDecorator, L::kDecorator, L::kDecorator}, true},
      // Checkers and HPC transformators are decorators like any other, at any level.
      {{L::kRawChecker}, true},
      {{L::kHPC, L::kDecorator, L::kIndexChecker}, true},
      {{L::kIndexChecker, L::kRawChecker, L::kHPC, L::kDecorator}, true},
      // A decorator wrapping null ends the walk with null.
      {{L::kDecorator}, false},
      {{L::kRawChecker, L::kDecorator, L::kHPC}, false},
  };
  for (const TestCase& c : kCases) {
    const std::string description = Describe(c.levels, c.endsInPlain);
    const Chain chain = BuildChain(c.levels, c.endsInPlain);
    const std::vector<std::uint32_t> countsBefore = chain.Counts();
    const std::uint32_t argumentBefore = RefCount(chain.outermost.Get());

    CQMFPtr<ICalibrationTransformator> innermost =
        utilities->GetInnermostTransformator(chain.outermost);

    if (c.endsInPlain) {
      EXPECT_TRUE(innermost.IsSameObject(chain.plain)) << description;
    } else {
      EXPECT_FALSE(innermost) << description;
    }
    for (std::size_t i = 0; i < chain.decorators.size(); ++i) {
      EXPECT_EQ(chain.decorators[i]->getDecoratedCalls, 1) << description << ", level " << i;
      EXPECT_EQ(chain.decorators[i]->setDecoratedCalls, 0) << description << ": chain changed";
    }
    if (chain.plain) {
      EXPECT_EQ(chain.plain->rawToMassCalls + chain.plain->rawToMassVectorCalls, 0) << description;
    }
    // Only the result holds one more reference, and only on the level it points to.
    std::vector<std::uint32_t> expectedWhileHeld = countsBefore;
    if (innermost) ++expectedWhileHeld.back();
    EXPECT_EQ(chain.Counts(), expectedWhileHeld) << description;
    innermost.Reset();
    EXPECT_EQ(chain.Counts(), countsBefore) << description;
    EXPECT_EQ(RefCount(chain.outermost.Get()), argumentBefore) << description;
  }
}

TEST_F(InnermostTransformatorTest, NullArgumentGivesNull) {
  const std::size_t liveBefore = QMF::GetLiveObjectCount();
  EXPECT_FALSE(utilities->GetInnermostTransformator(nullptr));
  EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore);
}

TEST_F(InnermostTransformatorTest, ExceptionOfALevelPassesThroughAndLeavesEveryCountAsItWas) {
  using L = Level;
  struct TestCase {
    std::vector<Level> levels;  // decorating levels over a plain transformator, outermost first
    std::size_t throwingLevel;  // the level whose GetDecoratedTransformator throws
  };
  const TestCase kCases[] = {
      // The outermost, a middle and the innermost decorator fail in turn.
      {{L::kDecorator, L::kDecorator, L::kDecorator}, 0},
      {{L::kDecorator, L::kRawChecker, L::kDecorator}, 1},
      {{L::kHPC, L::kDecorator, L::kIndexChecker}, 2},
  };
  for (const TestCase& c : kCases) {
    const std::string description =
        Describe(c.levels, true) + ", level " + std::to_string(c.throwingLevel) + " throws";
    const Chain chain = BuildChain(c.levels, true);
    chain.decorators[c.throwingLevel]->throwOnGetDecorated = true;
    const std::vector<std::uint32_t> countsBefore = chain.Counts();

    const CQMFPtr<QMF::IException> e =
        CatchFrameworkException([&] { utilities->GetInnermostTransformator(chain.outermost); });

    ASSERT_TRUE(e) << description;
    EXPECT_EQ(e->GetArgument(), "GetDecoratedTransformator") << description << ": unchanged";
    EXPECT_EQ(e->GetFunction(), "Tavix::Testing::Fake") << description;
    for (std::size_t i = 0; i < chain.decorators.size(); ++i) {
      EXPECT_EQ(chain.decorators[i]->getDecoratedCalls, i <= c.throwingLevel ? 1 : 0)
          << description << ", level " << i;
    }
    EXPECT_EQ(chain.Counts(), countsBefore) << description;
  }
}

}  // namespace
}  // namespace Tavix::Testing
