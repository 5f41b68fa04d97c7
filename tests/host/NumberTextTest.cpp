// Tests of the host's number reading and writing.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

TEST(NumberTextTest, ParseFiniteDoubleReadsWholeFieldsOnly) {
  struct TestCase {
    const char* text;     // the field
    NumberStatus status;  // what reading it finds
    double value;         // the value on kOk
  };
  const TestCase kCases[] = {
      // Plain and scientific forms, with the spaces a CSV field may carry.
      {"118.08625505", NumberStatus::kOk, 118.08625505},
      {"  1e-3\t", NumberStatus::kOk, 1e-3},
      {"+2.5", NumberStatus::kOk, 2.5},
      {"-0", NumberStatus::kOk, -0.0},
      {"5.", NumberStatus::kOk, 5.0},
      // Decimal commas, thousands separators, trailing junk and other syntaxes are no numbers.
      {"1,5", NumberStatus::kNotANumber, 0.0},
      {"1 000", NumberStatus::kNotANumber, 0.0},
      {"12abc", NumberStatus::kNotANumber, 0.0},
      {"0x1p3", NumberStatus::kNotANumber, 0.0},
      {"", NumberStatus::kNotANumber, 0.0},
      {"+", NumberStatus::kNotANumber, 0.0},
      {"++1", NumberStatus::kNotANumber, 0.0},
      {"+-1", NumberStatus::kNotANumber, 0.0},
      // Spellings of infinities and NaN.
      {"inf", NumberStatus::kNotFinite, 0.0},
      {"-Infinity", NumberStatus::kNotFinite, 0.0},
      {"nan", NumberStatus::kNotFinite, 0.0},
      // Beyond double in either direction.
      {"1e309", NumberStatus::kOutOfRange, 0.0},
      {"-1e309", NumberStatus::kOutOfRange, 0.0},
  };
  for (const TestCase& test : kCases) {
    double value = 12345.0;
    EXPECT_EQ(ParseFiniteDouble(test.text, value), test.status) << "'" << test.text << "'";
    if (test.status == NumberStatus::kOk) {
      EXPECT_EQ(value, test.value) << test.text;
      EXPECT_EQ(std::signbit(value), std::signbit(test.value)) << test.text;
    } else {
      EXPECT_EQ(value, 12345.0) << "value written for " << test.text;
    }
  }
}

TEST(NumberTextTest, ReadingIgnoresTheProcessLocale) {
  // A locale whose decimal separator is a comma, where one is installed; the C locale otherwise
  // (then the test shows only that the C locale works).
  const char* const previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  }
  double value = 0.0;
  const NumberStatus dot = ParseFiniteDouble("1.5", value);
  const NumberStatus comma = ParseFiniteDouble("1,5", value);
  const std::string printed = FormatFixed(1.5, 1);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(dot, NumberStatus::kOk);
  EXPECT_EQ(comma, NumberStatus::kNotANumber);
  EXPECT_EQ(printed, "1.5");
}

TEST(NumberTextTest, ShortestFormReadsBackToTheSameDouble) {
  const double kValues[] = {0.1,
                            1.0 / 3.0,
                            118.08625505,
                            1500.0000000000002,
                            -2e-7,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max()};
  for (const double value : kValues) {
    const std::string text = FormatShortest(value);
    double back = 0.0;
    ASSERT_EQ(ParseFiniteDouble(text, back), NumberStatus::kOk) << text;
    EXPECT_EQ(back, value) << text;
  }
}

// Numbers a person wrote on the command line, such as bounds, are shown as they write them:
// positional, the shortest digits that read back, an exponent only for the very large and small.
TEST(NumberTextTest, PositionalFormWritesNumbersAsPeopleDo) {
  struct TestCase {
    double value;
    const char* text;
  };
  const TestCase kCases[] = {
      {100000.0, "100000"},
      {17000.0, "17000"},
      {-2.5e-6, "-0.0000025"},
      {0.1, "0.1"},
      {1500.0000000000002, "1500.0000000000002"},
      {0.0, "0"},
      {-0.0, "-0"},
      {kSmallestPositional, "0.000001"},
      {1e20, "100000000000000000000"},
      // Out of the range where positional notation reads well: the shortest form.
      {kLargestPositional, "1e+21"},
      {9.99e-7, "9.99e-07"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const TestCase& test : kCases) {
    EXPECT_EQ(FormatPositional(test.value), test.text) << test.text;
    double back = 0.0;
    ASSERT_EQ(ParseFiniteDouble(FormatPositional(test.value), back), NumberStatus::kOk);
    EXPECT_EQ(back, test.value) << test.text;
  }
}

double FromBits(std::uint64_t bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// ParseDouble is from_chars (general) on every text: the same value bits, the same end and the
// same error, on the plain forms it reads itself (Clinger's exact cases, the 128-bit products,
// exact ties between two doubles) and on those it hands over.
TEST(NumberTextTest, ParseDoubleIsFromCharsOnEveryText) {
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "0.0",
                                    ".5",
                                    "5.",
                                    "-.5",
                                    "1e",
                                    "1e+",
                                    "1e-",
                                    "1E5",
                                    "1e400",
                                    "1e-400",
                                    "4.9e-324",
                                    "5e-324",
                                    "2.2250738585072011e-308",
                                    "2.2250738585072014e-308",
                                    "1.7976931348623157e308",
                                    "1.7976931348623159e308",
                                    "9007199254740993",
                                    "9007199254740992",
                                    "9007199254740991",
                                    "inf",
                                    "nan",
                                    "-inf",
                                    "+1",
                                    "",
                                    "-",
                                    "abc",
                                    "1.5.3",
                                    "1,5",
                                    "12345678901234567890",
                                    "1234567890123456789",
                                    "0.0000000000000000001",
                                    "1.00000000000000011102230246251565404236316680908203125",
                                    "1e23",
                                    "2.5",
                                    "0.1",
                                    "15102.02280561695,100",
                                    "15102.213176677335",
                                    "1e-5",
                                    "1e22",
                                    "1e-22",
                                    "00012.500",
                                    "123456789012345678e-50",
                                    "7.2057594037927933e16",
                                    "1e0000000000000000001"};
  std::mt19937_64 random(20270102);
  char text[64];
  for (int i = 0; i < 100000; ++i) {
    const double value = FromBits(random());
    if (!std::isfinite(value)) continue;
    texts.emplace_back(text, std::to_chars(text, text + sizeof text, value).ptr);
    std::snprintf(text, sizeof text, "%.*e", static_cast<int>(random() % 20), value);
    texts.emplace_back(text);
    // Digit strings of every length with a point anywhere and an exponent or none.
    std::string digits = random() % 2 != 0 ? "-" : "";
    const std::size_t count = 1 + random() % 20;
    for (std::size_t d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
    if (random() % 2 != 0) digits.insert(digits.size() - random() % (count + 1), ".");
    if (random() % 2 != 0) digits += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
    texts.push_back(digits);
    // Exactly halfway between a double and the next: the tie goes to the even one.
    const double next = std::nextafter(value, std::numeric_limits<double>::infinity());
    if (std::isfinite(next)) {
      std::snprintf(text, sizeof text, "%.25Lg",
                    (static_cast<long double>(value) + static_cast<long double>(next)) / 2);
      texts.emplace_back(text);
    }
  }
  std::size_t differences = 0;
  for (const std::string& each : texts) {
    double expected = -1.0;
    double parsed = -1.0;
    const char* const end = each.data() + each.size();
    const std::from_chars_result a =
        std::from_chars(each.data(), end, expected, std::chars_format::general);
    const std::from_chars_result b = ParseDouble(each.data(), end, parsed);
    const bool valueMatters = a.ec == std::errc();
    if ((a.ptr != b.ptr || a.ec != b.ec ||
         (valueMatters && std::memcmp(&expected, &parsed, sizeof parsed) != 0)) &&
        ++differences <= 10) {
      ADD_FAILURE() << "'" << each << "': from_chars " << expected << ", ParseDouble " << parsed;
    }
  }
  EXPECT_EQ(differences, 0U);
}

TEST(NumberTextTest, FixedAndScientificFormsHaveTheAskedDigits) {
  struct TestCase {
    double value;
    std::string fixed3;       // FormatFixed(value, 3)
    std::string scientific4;  // FormatScientific(value, 4)
  };
  const TestCase kCases[] = {
      {118.08625505, "118.086", "1.181e+02"},
      {-0.0004, "-0.000", "-4.000e-04"},
      // Magnitudes from 1e15 on switch to scientific notation in the fixed form.
      {2.5e20, "2.500000000e+20", "2.500e+20"},
  };
  for (const TestCase& test : kCases) {
    EXPECT_EQ(FormatFixed(test.value, 3), test.fixed3) << test.value;
    EXPECT_EQ(FormatScientific(test.value, 4), test.scientific4) << test.value;
  }
}

// FormatFixed takes a quick way where one multiplication decides the rounding and leaves the
// rest to std::to_chars; either way the text must be to_chars's own, which rounds exactly.
TEST(NumberTextTest, FixedFormIsToCharsFixedFormEverywhere) {
  struct TestCase {
    const char* region;  // what the values are
    double lowest;       // magnitudes from here...
    double highest;      // ...to here, log-uniform
    bool nearMidpoints;  // values moved onto and next to k + 0.5 in units of the last decimal
  };
  const TestCase kCases[] = {
      // The report's own columns: flight times, masses and ppm errors.
      {"flight times", 1e2, 1e6, false},
      {"masses", 1e-3, 1e5, false},
      {"errors", 1e-6, 1e3, false},
      // Where the rounding of the scaled value is closest to a tie, ties included.
      {"midpoints", 1e-3, 1e9, true},
      // Up to the switch to scientific notation, where the scaled value outgrows 2^52.
      {"large", 1e9, 1e15, false},
      // Far below the last decimal: all digits are zeros, with a sign for negatives.
      {"tiny", 1e-300, 1e-7, false},
  };
  // Values per region and decimals: enough to meet each digit count and rounding many times.
  constexpr int kValuesPerRegion = 20000;
  constexpr int kMaxDecimals = 16;
  constexpr std::uint64_t kSeed = 20173;
  std::mt19937_64 random(kSeed);
  for (const TestCase& test : kCases) {
    std::uniform_real_distribution<double> exponent(std::log10(test.lowest),
                                                    std::log10(test.highest));
    for (int i = 0; i < kValuesPerRegion; ++i) {
      const int decimals = i % (kMaxDecimals + 1);
      double value = std::pow(10.0, exponent(random));
      if (test.nearMidpoints) {
        const double unit = std::pow(10.0, -decimals);
        value = (std::floor(value / unit) + 0.5) * unit;
        if (i % 3 == 1) value = std::nextafter(value, 0.0);
        if (i % 3 == 2) value = std::nextafter(value, test.highest);
      }
      if (i % 2 == 1) value = -value;
      if (!(std::fabs(value) < kLargestFixedMagnitude)) continue;
      std::array<char, kNumberTextCapacity> expected{};
      const std::to_chars_result result =
          std::to_chars(expected.data(), expected.data() + expected.size(), value,
                        std::chars_format::fixed, decimals);
      ASSERT_EQ(result.ec, std::errc());
      EXPECT_EQ(FormatFixed(value, decimals), std::string(expected.data(), result.ptr))
          << test.region << ": " << std::hexfloat << value << " with " << decimals << " decimals";
    }
  }
  // Exact ties, which to_chars rounds to even, and zeros of either sign.
  EXPECT_EQ(FormatFixed(0.0625, 3), "0.062");
  EXPECT_EQ(FormatFixed(2.5, 0), "2");
  EXPECT_EQ(FormatFixed(-0.0, 3), "-0.000");
  EXPECT_EQ(FormatFixed(0.0, 0), "0");
  // A rounding that carries into a new integer digit.
  EXPECT_EQ(FormatFixed(9.99996, 4), "10.0000");
}

/// The fixed form as the host wrote it before its digits came from a table of digit pairs: the
/// same quick way (a floor, then one division by ten per digit) and the same fallbacks. Kept here
/// as the reference that the faster form must match byte for byte.
std::string PreviousFormatFixed(double value, int decimals) {
  constexpr int kPreviousMaxDecimals = 40;
  constexpr int kPreviousFallbackDigits = 10;
  constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kMaxQuick = 15;
  constexpr double kQuickLimit = 0x1p52;
  std::array<char, kNumberTextCapacity> text{};
  const auto toChars = [&](std::chars_format format, int precision) {
    const std::to_chars_result result =
        std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
    return std::string(text.data(), result.ptr);
  };
  if (std::fabs(value) >= kLargestFixedMagnitude || decimals > kPreviousMaxDecimals) {
    return toChars(std::chars_format::scientific, kPreviousFallbackDigits - 1);
  }
  const int digitsAfterPoint = decimals < 0 ? 0 : decimals;
  if (digitsAfterPoint <= kMaxQuick) {
    const double scaled = std::fabs(value) * kPowers[digitsAfterPoint];
    if (scaled < kQuickLimit) {
      const double whole = std::floor(scaled);
      const double fraction = scaled - whole;
      if (fraction != 0.5) {
        std::uint64_t rest = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1U : 0U);
        std::string reversed;
        for (int i = 0; i < digitsAfterPoint; ++i) {
          reversed += static_cast<char>('0' + rest % 10);
          rest /= 10;
        }
        if (digitsAfterPoint > 0) reversed += '.';
        do {
          reversed += static_cast<char>('0' + rest % 10);
          rest /= 10;
        } while (rest != 0);
        if (std::signbit(value)) reversed += '-';
        return std::string(reversed.rbegin(), reversed.rend());
      }
    }
  }
  return toChars(std::chars_format::fixed, digitsAfterPoint);
}

// The digit-pair form against the previous one on over a million finite values: every text the
// report's tables and figures print must stay exactly as it was.
TEST(NumberTextTest, FixedFormIsThePreviousFormByteForByte) {
  struct TestCase {
    const char* region;  // what the values are
    double lowest;       // magnitudes from here...
    double highest;      // ...to here, log-uniform
    int decimals;        // -1: every count from 0 to 18 in turn
  };
  const TestCase kCases[] = {
      // The report's columns and figures with their own decimals.
      {"flight times", 1e1, 1e7, 4},
      {"masses", 1e-4, 1e6, 6},
      {"errors", 1e-5, 1e7, 3},
      // Every decimal count over all the magnitudes the fixed form takes, and past the quick
      // way's last count (15), where to_chars decides.
      {"any fixed value", 1e-20, 1e15, -1},
      // Around the switch to scientific notation, and the scientific form beyond it.
      {"near 1e15", 9e14, 1.1e15, -1},
      {"huge", 1e15, 1e308, -1},
      // Subnormals: all digits zeros.
      {"subnormal", 4.9e-324, 2.2e-308, -1},
  };
  constexpr int kValuesPerRegion = 160000;  // 1.12 million values in all
  constexpr int kDecimalCounts = 19;
  constexpr std::uint64_t kSeed = 41;
  std::mt19937_64 random(kSeed);
  std::uniform_int_distribution<int> nudge(-2, 2);  // ulps moved, onto and around ties
  for (const TestCase& test : kCases) {
    std::uniform_real_distribution<double> exponent(std::log10(test.lowest),
                                                    std::log10(test.highest));
    for (int i = 0; i < kValuesPerRegion; ++i) {
      const int decimals = test.decimals >= 0 ? test.decimals : i % kDecimalCounts;
      double value = std::pow(10.0, exponent(random));
      if (i % 4 == 3 && decimals <= 15 && value < kLargestFixedMagnitude) {
        // Onto the midpoint of the last decimal, then a few ulps off it.
        const double unit = std::pow(10.0, -decimals);
        value = (std::floor(value / unit) + 0.5) * unit;
        for (int step = nudge(random); step != 0; step += step > 0 ? -1 : 1) {
          value = std::nextafter(value, step > 0 ? HUGE_VAL : 0.0);
        }
      }
      if (i % 2 == 1) value = -value;
      ASSERT_EQ(FormatFixed(value, decimals), PreviousFormatFixed(value, decimals))
          << test.region << ": " << std::hexfloat << value << " with " << decimals << " decimals";
    }
  }
  // Integers, zeros and carries into a new digit, with every decimal count.
  for (const double value : {0.0, -0.0, 1.0, 9.5, 99.99995, 999999.9999995, 4503599627370495.0}) {
    for (int decimals = 0; decimals < kDecimalCounts; ++decimals) {
      EXPECT_EQ(FormatFixed(value, decimals), PreviousFormatFixed(value, decimals))
          << value << " with " << decimals << " decimals";
      EXPECT_EQ(FormatFixed(-value, decimals), PreviousFormatFixed(-value, decimals))
          << -value << " with " << decimals << " decimals";
    }
  }
}

TEST(NumberTextTest, FixedFormMarksValuesThatAreNotFinite) {
  struct TestCase {
    double value;
    const char* text;  // FormatFixed(value, 3)
  };
  const TestCase kCases[] = {
      {std::numeric_limits<double>::infinity(), "(+inf)"},
      {-std::numeric_limits<double>::infinity(), "(-inf)"},
      {std::numeric_limits<double>::quiet_NaN(), "(nan)"},
      {-std::numeric_limits<double>::quiet_NaN(), "(nan)"},
  };
  for (const TestCase& test : kCases) {
    const std::string text = FormatFixed(test.value, 3);
    EXPECT_EQ(text, test.text) << test.value;
    // No number reader takes the marker for a number.
    double back = 0.0;
    EXPECT_EQ(ParseFiniteDouble(text, back), NumberStatus::kNotANumber) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), 0.0) << text;
  }
}

TEST(NumberTextTest, FixedFormPutBeforeAnEndIsFormatFixedIntoAndWritesNothingElse) {
  // Values of every kind of fixed text: the quick form (with and without integer digits, long
  // integer parts), ties left to to_chars, scientific notation, markers.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                2.5,
                                -0.0004,
                                15102.02280561695,
                                3.015,
                                -3.015,
                                1e14,
                                999999999999999.9,
                                1e15,
                                -2e300,
                                1e-300,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(20270101);
  std::uniform_real_distribution<double> exponent(-8.0, 16.0);
  for (int i = 0; i < 20000; ++i) {
    values.push_back((random() % 2 != 0 ? -1.0 : 1.0) * std::pow(10.0, exponent(random)));
  }
  // A table row is written in place, cell after cell: the bytes around the text, before it
  // as well as after it, are another cell's.
  constexpr char kOutside = '#';
  constexpr std::size_t kAfterRoom = 16;
  for (const double value : values) {
    for (const int decimals : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 17}) {
      NumberTextBuffer expected;
      const std::string_view text = FormatFixedInto(expected, value, decimals);
      std::array<char, kNumberTextCapacity + kAfterRoom> room{};
      room.fill(kOutside);
      char* const end = room.data() + kNumberTextCapacity;
      const char* const first = PutFixedBefore(end, value, decimals);
      ASSERT_EQ(std::string_view(first, static_cast<std::size_t>(end - first)), text)
          << value << " with " << decimals << " decimals";
      const auto before = static_cast<std::size_t>(first - room.data());
      EXPECT_EQ(std::string_view(room.data(), before), std::string(before, kOutside))
          << value << " with " << decimals << " decimals";
      EXPECT_EQ(std::string_view(end, kAfterRoom), std::string(kAfterRoom, kOutside)) << value;
    }
  }
}

TEST(NumberTextTest, EightDigitsAreWrittenWithTheirLeadingZerosAndNothingElse) {
  struct TestCase {
    std::uint32_t value;  // below 10^8
    const char* text;     // its eight digits
  };
  const TestCase kCases[] = {
      {0, "00000000"},        {7, "00000007"},        {10, "00000010"},
      {99, "00000099"},       {10000, "00010000"},    {9999, "00009999"},
      {12345678, "12345678"}, {10000000, "10000000"}, {99999999, "99999999"},
      {90000001, "90000001"},
  };
  for (const TestCase& c : kCases) {
    char buffer[10] = "xxxxxxxxx";
    EXPECT_EQ(PutEightDigits(buffer, c.value), buffer + 8) << c.value;
    EXPECT_EQ(std::string(buffer, 9), std::string(c.text) + "x") << c.value;
  }
  // Each digit in each of the eight places, the others zero.
  for (std::uint32_t digit = 0; digit <= 9; ++digit) {
    for (std::uint32_t power = 1; power <= 10000000; power *= 10) {
      const std::uint32_t value = digit * power;
      char buffer[8];
      PutEightDigits(buffer, value);
      char expected[9];
      std::snprintf(expected, sizeof expected, "%08u", static_cast<unsigned>(value));
      EXPECT_EQ(std::string(buffer, 8), expected);
    }
  }
}

TEST(NumberTextTest, QuoteForMessageEscapesAndShortens) {
  EXPECT_EQ(QuoteForMessage("abc"), "'abc'");
  EXPECT_EQ(QuoteForMessage(std::string("a\0b\n\xC3", 5)), "'a\\x00b\\x0A\\xC3'");
  const std::string quoted = QuoteForMessage(std::string(1000, 'x'));
  EXPECT_LT(quoted.size(), 60U);
  EXPECT_EQ(quoted.substr(quoted.size() - 4), "...'");
}

}  // namespace
}  // namespace Tavix::Host
