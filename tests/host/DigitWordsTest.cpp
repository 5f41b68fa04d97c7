// Tests of the digits made several at a time (pairs, eight in a word, sixteen in a vector).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "host/text/DigitWords.h"

namespace Tavix::Host {
namespace {

/// The eight digits of `value` (< 10^8) with leading zeros, by printf.
std::string EightDigits(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(value));
  return text;
}

std::string WordText(std::uint64_t word) {
  char text[sizeof word];
  std::memcpy(text, &word, sizeof word);
  return std::string(text, sizeof text);
}

/// SixteenDigits as it must be: the texts, and the digits up to the last that is not zero.
void ExpectSixteenDigits(const SixteenDigits& made, std::uint32_t first, std::uint32_t second,
                         const char* how) {
  const std::string text = EightDigits(first) + EightDigits(second);
  const std::size_t lastNonZero = text.find_last_not_of('0');
  const int significant = lastNonZero == std::string::npos ? 0 : static_cast<int>(lastNonZero) + 1;
  EXPECT_EQ(WordText(made.first8), text.substr(0, 8)) << how << " " << first << " " << second;
  EXPECT_EQ(WordText(made.last8), text.substr(8)) << how << " " << first << " " << second;
  EXPECT_EQ(made.significant, significant) << how << " " << first << " " << second;
}

// Each half of four digits goes through its own lanes, so every half value in every one of the
// four places, and every place of the last nonzero digit, covers the conversions; random
// values and the ends cover the split into halves.
TEST(DigitWordsTest, SixteenDigitsAreTheDigitsOfBothValuesByWordsAndByVectors) {
  constexpr std::uint32_t kHalf = 10000;
  constexpr std::uint32_t kLargest = 99999999;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = {
      {0, 0}, {0, 1}, {1, 0}, {kLargest, kLargest}, {10000000, 0}, {0, 10000000}, {12345678, 90}};
  for (std::uint32_t half = 0; half < kHalf; ++half) {
    pairs.emplace_back(half * kHalf + (kHalf - 1 - half), ((half * 7) % kHalf) * kHalf + half);
  }
  for (std::uint32_t place = 0, power = 1; place < 8; ++place, power *= 10) {
    pairs.emplace_back(power, 0);
    pairs.emplace_back(kLargest, power);
  }
  std::mt19937 random(20270105);
  for (int i = 0; i < 100000; ++i)
    pairs.emplace_back(random() % (kLargest + 1), random() % (kLargest + 1));
  for (const auto& [first, second] : pairs) {
    ExpectSixteenDigits(SixteenDigitsByWords(first, second), first, second, "words");
#if TAVIX_DIGIT_VECTORS
    ExpectSixteenDigits(SixteenDigitsByVector(first, second), first, second, "vectors");
#endif
    ExpectSixteenDigits(SixteenDigitText(first, second), first, second, "chosen");
  }
}

TEST(DigitWordsTest, IntegersAndFixedWidthDigitsEndBeforeTheirEnd) {
  struct TestCase {
    std::uint64_t value;
    int width;            // PutDigitsBefore's digits
    const char* integer;  // PutIntegerBefore's text
    const char* fixed;    // PutDigitsBefore's text
  };
  const TestCase kCases[] = {
      {0, 1, "0", "0"},
      {7, 3, "7", "007"},
      {42, 2, "42", "42"},
      {100, 3, "100", "100"},
      {18446744073709551615ULL, 20, "18446744073709551615", "18446744073709551615"},
  };
  for (const TestCase& test : kCases) {
    char text[32];
    char* const end = text + sizeof text;
    char* first = PutIntegerBefore(end, test.value);
    EXPECT_EQ(std::string(first, end), test.integer) << test.value;
    first = PutDigitsBefore(end, test.value, test.width);
    EXPECT_EQ(std::string(first, end), test.fixed) << test.value;
  }
}

}  // namespace
}  // namespace Tavix::Host
