// Tests of ScaledReciprocalA and ScaledReciprocalB: 1e12 divided by the argument, unchecked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "TofTestSupport.h"

namespace Tavix::Testing {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(TofTest, ScaledReciprocalDividesTenToTheTwelfthByTheArgument) {
  struct TestCase {
    double value;     // the argument
    double expected;  // 1e12 / value, an exact quotient or IEEE's special value
  };
  const TestCase kCases[] = {
      // Exact quotients.
      {4.0, 2.5e11},
      {1e6, 1e6},
      {-8.0, -1.25e11},
      {1e12, 1.0},
      // Zeros give infinities with the zero's sign, infinities give zeros with theirs.
      {0.0, kInfinity},
      {-0.0, -kInfinity},
      {kInfinity, 0.0},
      {-kInfinity, -0.0},
      // So small an argument that the quotient overflows.
      {1e-300, kInfinity},
  };
  for (const TestCase& c : kCases) {
    EXPECT_TRUE(SameBits(utilities->ScaledReciprocalA(c.value), c.expected))
        << "value " << c.value << " gave " << utilities->ScaledReciprocalA(c.value);
  }
  EXPECT_TRUE(std::isnan(utilities->ScaledReciprocalA(kNaN)));
}

TEST_F(TofTest, ScaledReciprocalBGivesWhatScaledReciprocalAGives) {
  // The cases above, inexact quotients (1e12 / 3 and / 7 round) and a NaN: bit for bit.
  const double kValues[] = {4.0, 1e6, -8.0, 0.0,   -0.0,   kInfinity, -kInfinity,
                            3.0, 7.0, 1.1,  -1e-3, 5e-324, 1e308,     kNaN};
  for (const double value : kValues) {
    EXPECT_TRUE(SameBits(utilities->ScaledReciprocalB(value), utilities->ScaledReciprocalA(value)))
        << "value " << value;
    EXPECT_TRUE(SameBits(utilities->ScaledReciprocalA(value), 1e12 / value)) << "value " << value;
  }
}

}  // namespace
}  // namespace Tavix::Testing
