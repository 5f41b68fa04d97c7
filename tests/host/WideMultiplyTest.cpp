// Tests of the 128-bit product of two 64-bit integers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "host/text/WideMultiply.h"

namespace Tavix::Host {
namespace {

// The product from four 32-bit products (for compilers without a 128-bit type) is the
// compiler's, and both are the known products where carries run through every word.
TEST(WideMultiplyTest, ProductByHalvesIsTheFullProduct) {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  struct TestCase {
    std::uint64_t a, b;
    WideProduct product;  // worked out by hand: (2^64 - 1)^2 = 2^128 - 2^65 + 1, ...
  };
  const TestCase kCases[] = {
      {0, kMax, {0, 0}},
      {1, kMax, {0, kMax}},
      {kMax, kMax, {kMax - 1, 1}},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, {1, 0}},
      {0xFFFFFFFF, 0xFFFFFFFF, {0, 0xFFFFFFFE00000001}},
      {10000000000000000000ULL, 10, {5, 7766279631452241920ULL}},  // 10^20 = 5 * 2^64 + ...
  };
  for (const TestCase& test : kCases) {
    for (const WideProduct made :
         {MultiplyWide(test.a, test.b), MultiplyWideByHalves(test.a, test.b)}) {
      EXPECT_EQ(made.upper, test.product.upper) << test.a << " * " << test.b;
      EXPECT_EQ(made.lower, test.product.lower) << test.a << " * " << test.b;
    }
    EXPECT_EQ(MultiplyHigh(test.a, test.b), test.product.upper);
  }
  std::mt19937_64 random(20270106);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t a = random() >> (random() % 64);
    const std::uint64_t b = random();
    const WideProduct wide = MultiplyWide(a, b);
    const WideProduct halves = MultiplyWideByHalves(a, b);
    ASSERT_EQ(halves.upper, wide.upper) << a << " * " << b;
    ASSERT_EQ(halves.lower, wide.lower) << a << " * " << b;
    ASSERT_EQ(wide.lower, a * b);
  }
}

}  // namespace
}  // namespace Tavix::Host
