// Tests of the shortest text of a double: its digits (ShortestDecimal), and its text against
// std::to_chars's, which is the reference it must equal byte for byte.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/text/ShortestDecimal.h"
#include "host/text/ShortestText.h"

namespace Tavix::Host {
namespace {

std::string ToCharsShortest(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Shortest(double value) {
  char text[kShortestTextCapacity];
  return std::string(text, WriteShortest(text, value));
}

double FromBits(std::uint64_t bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

/// Compares WriteShortest with to_chars on `values` and their negatives; returns how many
/// differ, the first few reported.
std::size_t CountDifferences(const std::vector<double>& values) {
  std::size_t differences = 0;
  constexpr std::size_t kReported = 10;
  for (const double value : values) {
    for (const double signedValue : {value, -value}) {
      const std::string expected = ToCharsShortest(signedValue);
      const std::string written = Shortest(signedValue);
      if (written != expected && ++differences <= kReported) {
        ADD_FAILURE() << "to_chars writes " << expected << ", WriteShortest " << written;
      }
    }
  }
  return differences;
}

// WriteShortest is to_chars's plain form byte for byte: the same digits (shortest, nearest,
// ties to even) and the same choice of notation, on the values where either could go wrong.
TEST(ShortestTextTest, ShortestFormIsToCharsShortestFormByteForByte) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.1,
                                0.2,
                                0.3,
                                1.0 / 3.0,
                                100.0,
                                1e15,
                                1e16,
                                1e21,
                                1e22,
                                1e23,
                                123456789012345678.0,
                                4611686018427387904.0,
                                9007199254740991.0,
                                9007199254740992.0,
                                9007199254740993.0,
                                1e-5,
                                1e-4,
                                0.001,
                                0.00123,
                                1.5e300,
                                1e100,
                                1e-100,
                                5e-324,
                                2.2250738585072014e-308,
                                2.2250738585072009e-308,
                                1.7976931348623157e308,
                                118.08625505,
                                15443.609531593671,
                                499.95099995099997,
                                66115.31579588667,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Every power of two and of ten with its neighbours: the uneven rounding intervals below a
  // power of two, the switches between notations and between exponent widths.
  for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
  for (int e = -323; e <= 308; ++e) values.push_back(std::pow(10.0, e));
  const std::size_t exact = values.size();
  for (std::size_t i = 0; i < exact; ++i) {
    for (const double toward : {0.0, std::numeric_limits<double>::infinity()}) {
      double neighbour = values[i];
      for (int step = 0; step < 2; ++step)
        values.push_back(neighbour = std::nextafter(neighbour, toward));
    }
  }
  // Integers (exact digits in fixed notation up to 2^53 and beyond), report-like values, and
  // random bit patterns of every exponent.
  std::mt19937_64 random(20270101);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<double>(random() >> (random() % 64)));
    values.push_back(100.0 + 2900.0 * std::ldexp(static_cast<double>(random() >> 11), -53));
    values.push_back(std::round(values.back() * 1e4) / 1e4);
  }
  for (int i = 0; i < 200000; ++i) values.push_back(FromBits(random()));
  EXPECT_EQ(CountDifferences(values), 0U);
  EXPECT_EQ(FormatShortest(0.1), "0.1");
  EXPECT_EQ(FormatShortest(1e-5), "1e-05");
  EXPECT_EQ(FormatShortest(4611686018427387904.0), "4611686018427387904");
}

// The places where the digits' choice has its own cases: the powers of two (whose lower
// neighbour is nearer), with three neighbours on each side, in every binade; the subnormals,
// whose digits are fewer than a normal double's; the integers around 2^53 and 2^54 and the
// powers of ten from 10^14 to 10^17 (the digit counts the writer tells apart without
// counting); and the ends of the range.
TEST(ShortestTextTest, ShortestFormIsToCharsOnEveryBinadesEdgesAndTheSubnormals) {
  std::vector<double> values;
  constexpr std::uint64_t kFractionBits = 52;
  constexpr int kNeighbours = 3;
  for (std::uint64_t biased = 0; biased < 0x7FF; ++biased) {
    const std::uint64_t powerOfTwo = biased << kFractionBits;
    for (int step = -kNeighbours; step <= kNeighbours; ++step) {
      if (biased == 0 && step < 0) continue;
      values.push_back(FromBits(powerOfTwo + static_cast<std::uint64_t>(step)));
    }
  }
  std::mt19937_64 random(20270102);
  constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
  for (int i = 0; i < 20000; ++i) {
    values.push_back(FromBits(random() & kFractionMask));                // any subnormal
    values.push_back(FromBits((random() & kFractionMask) >> (i % 52)));  // small ones
  }
  for (const double integer : {0x1p53, 0x1p54, 1e14, 1e15, 1e16, 1e17}) {
    double below = integer;
    double above = integer;
    for (int step = 0; step < 8; ++step) {
      values.push_back(below = std::nextafter(below, 0.0));
      values.push_back(above = std::nextafter(above, 1e300));
    }
  }
  values.push_back(std::numeric_limits<double>::max());
  values.push_back(std::numeric_limits<double>::min());
  values.push_back(std::numeric_limits<double>::denorm_min());
  values.push_back(std::numeric_limits<double>::epsilon());
  EXPECT_EQ(CountDifferences(values), 0U);
}

// A seeded sample of two million values, a fraction of the billions the writer was compared on
// outside the suite: bit patterns of every exponent, and decimals of few digits (whose shortest
// form ends in the zeros of the scaled interval, where the choice among multiples of 10 and 100
// is made).
TEST(ShortestTextTest, ShortestFormIsToCharsOnALargeSeededSample) {
  std::mt19937_64 random(20270103);
  constexpr int kSample = 1000000;
  constexpr int kLargestDecimalExponent = 300;
  std::vector<double> values;
  values.reserve(2 * kSample);
  for (int i = 0; i < kSample; ++i) {
    double value = 0.0;
    do {
      value = FromBits(random());
    } while (!std::isfinite(value));
    values.push_back(value);
    const auto digits = static_cast<double>(random() % 100000000);
    const int exponent =
        static_cast<int>(random() % (2 * kLargestDecimalExponent + 1)) - kLargestDecimalExponent;
    values.push_back(digits * std::pow(10.0, exponent));
  }
  EXPECT_EQ(CountDifferences(values), 0U);
}

// The digits made first and placed later are the text written at once, whatever was made in
// between: the JSON points make four numbers' digits before placing any.
TEST(ShortestTextTest, DigitsMadeBeforeArePlacedAsWriteShortestWritesThem) {
  const double kValues[] = {
      15102.02280561695,    100.0, -3.0151102397724117, 1e-7, 0.0, -0.0, 1e300, 5e-324,
      4611686018427387904.0};
  std::vector<ShortestDigits> made;
  for (const double value : kValues) made.push_back(ShortestDigitsOf(value));
  for (std::size_t i = 0; i < made.size(); ++i) {
    char text[kShortestTextCapacity];
    const std::string placed(text, PlaceShortest(text, made[i]));
    EXPECT_EQ(placed, ToCharsShortest(kValues[i])) << kValues[i];
  }
  EXPECT_TRUE(ShortestDigitsOf(std::numeric_limits<double>::infinity()).ownText);
  EXPECT_TRUE(ShortestDigitsOf(0.0).ownText);
  EXPECT_FALSE(ShortestDigitsOf(5e-324).ownText);
}

// The decimal itself: its value, and the digit counts the writer relies on (a normal double's
// digits, trailing zeros kept, number 15 to 17).
TEST(ShortestTextTest, ShortestDecimalIsTheShortestDigitsWithTheCountsTheWriterAssumes) {
  struct TestCase {
    double value;          // positive, finite, not zero
    std::uint64_t digits;  // the shortest digits, without trailing zeros
    int exponent;          // their power of ten
  };
  const TestCase kCases[] = {
      {0.3, 3, -1},                                  // the example of the header
      {1.0, 1, 0},                                   // an exact power of two and of ten
      {100.0029000029, 1000029000029, -10},          // a report's reference mass
      {15102.02280561695, 1510202280561695, -11},    // 16 digits
      {100.00030151102398, 10000030151102398, -14},  // 17 digits
      {5e-324, 5, -324},                             // the smallest subnormal
      {1.7976931348623157e308, 17976931348623157, 292},
  };
  for (const TestCase& test : kCases) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &test.value, sizeof bits);
    const Decimal decimal = ShortestDecimal(bits & ((std::uint64_t{1} << kDoubleFractionBits) - 1),
                                            static_cast<unsigned>(bits >> kDoubleFractionBits));
    std::uint64_t digits = decimal.digits;
    int exponent = decimal.exponent;
    for (; digits % 10 == 0; digits /= 10) ++exponent;
    EXPECT_EQ(digits, test.digits) << test.value;
    EXPECT_EQ(exponent, test.exponent) << test.value;
  }
  constexpr std::uint64_t kFifteenDigits = 100000000000000;
  constexpr std::uint64_t kEighteenDigits = 100000000000000000;
  std::mt19937_64 random(20270104);
  constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kDoubleFractionBits) - 1;
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t fraction = (i % 2 == 0) ? random() & kFractionMask : 0;
    const auto biased = static_cast<unsigned>(1 + random() % (kDoubleBiasedExponentMask - 1));
    const Decimal decimal = ShortestDecimal(fraction, biased);
    EXPECT_GE(decimal.digits, kFifteenDigits) << fraction << " " << biased;
    EXPECT_LT(decimal.digits, kEighteenDigits) << fraction << " " << biased;
  }
}

}  // namespace
}  // namespace Tavix::Host
