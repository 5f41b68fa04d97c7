// Reading index bounds held as doubles through the int and double forms of GetIndexBounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "chains/ChainKinds.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

class IndexBoundsTest : public LiveObjectTest {
 protected:
  QMF::CQMFPtr<CCO::ICalibrationUtilities> m_utilities = MakeUtilities();
};

using Int32Limits = std::numeric_limits<std::int32_t>;
/// An int output's value before the read, to show that the read wrote it.
constexpr std::int32_t kUntouched = 12345;

TEST_F(IndexBoundsTest, IntBoundsTruncateTowardZeroAndSaturateOutsideTheIntRange) {
  struct TestCase {
    double lowerHeld;  // the bounds the checker holds
    double upperHeld;
    std::int32_t lowerAsInt;  // what GetIndexBounds reads from them
    std::int32_t upperAsInt;
  };
  const double kInfinity = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const TestCase kCases[] = {
      // Fractions truncate toward zero on both sides of zero.
      {2.9, -2.9, 2, -2},
      {-0.5, 0.5, 0, 0},
      {-7.0, 7.0, -7, 7},
      // The outermost doubles that still truncate into the range (2^31 − 0.5 and −2^31 − 0.5,
      // both exact in a double).
      {-2147483648.5, 2147483647.5, Int32Limits::min(), Int32Limits::max()},
      // The first doubles that truncate out of it (−2^31 − 1 and 2^31), far beyond it, and the
      // infinities: saturated to the nearer end of the range.
      {-2147483649.0, 2147483648.0, Int32Limits::min(), Int32Limits::max()},
      {2147483648.0, -2147483649.0, Int32Limits::max(), Int32Limits::min()},
      {-1.0e300, 1.0e300, Int32Limits::min(), Int32Limits::max()},
      {-kInfinity, kInfinity, Int32Limits::min(), Int32Limits::max()},
      // Not a number reads as 0, each bound on its own.
      {kNaN, kNaN, 0, 0},
      {kNaN, 3.5, 0, 3},
      {-3.5, kNaN, -3, 0},
  };
  for (const TestCase& c : kCases) {
    const QMF::CQMFPtr<FakeIndexBoundsChecker> checker =
        MakeFake<FakeIndexBoundsChecker>(AsTransformator(MakeFake<FakeTransformator>()));
    checker->bounds.lower = c.lowerHeld;
    checker->bounds.upper = c.upperHeld;

    std::int32_t lower = kUntouched;
    std::int32_t upper = kUntouched;
    EXPECT_TRUE(m_utilities->GetIndexBounds(AsTransformator(checker), lower, upper));
    EXPECT_EQ(lower, c.lowerAsInt) << c.lowerHeld;
    EXPECT_EQ(upper, c.upperAsInt) << c.upperHeld;

    // The double form reads the held values exactly.
    double lowerReal = 0.0;
    double upperReal = 0.0;
    EXPECT_TRUE(m_utilities->GetIndexBoundsReal64(AsTransformator(checker), lowerReal, upperReal));
    EXPECT_TRUE(lowerReal == c.lowerHeld || (std::isnan(lowerReal) && std::isnan(c.lowerHeld)))
        << c.lowerHeld << " read as " << lowerReal;
    EXPECT_TRUE(upperReal == c.upperHeld || (std::isnan(upperReal) && std::isnan(c.upperHeld)))
        << c.upperHeld << " read as " << upperReal;
  }
}

}  // namespace
}  // namespace Tavix::Testing
