// Tests of the host's JSON writer: strings, numbers, layout, and parts written apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/text/BufferedOutput.h"
#include "host/text/JsonWriter.h"

namespace Tavix::Host {
namespace {

/// What one call of `write` on a fresh writer puts out.
template <class Write>
std::string Written(Write write) {
  BufferedOutput output;
  JsonWriter json(output);
  write(json);
  return std::string(output.Text());
}

std::string StringText(const std::string& text) {
  return Written([&](JsonWriter& json) { json.String(text); });
}

std::string NumberText(double value) {
  return Written([&](JsonWriter& json) { json.Number(value); });
}

/// The bits of a double, so that -0 and 0 differ.
std::uint64_t Bits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(JsonWriterTest, StringsAreEscapedAndIllFormedUtf8IsReplaced) {
  struct TestCase {
    const char* what;      // the kind of text
    std::string text;      // the bytes written
    std::string expected;  // the JSON string, quotes included
  };
  const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  const TestCase kCases[] = {
      {"plain", "Tavix.CCO.Transformation.TOF2CalibrationFunction",
       "\"Tavix.CCO.Transformation.TOF2CalibrationFunction\""},
      {"empty", "", "\"\""},
      // What JSON requires escaped, in the short forms where there are some; DEL needs none.
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {"other controls", std::string("\x00\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001f\x7F\""},
      // Well-formed UTF-8 of every length, up to the last code point, is kept.
      {"two to four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF\""},
      // Ill-formed: one U+FFFD per maximal part that could have begun a sequence.
      {"stray continuation byte", "a\x80z", "\"a" + kReplacement + "z\""},
      {"bytes never in UTF-8", "\xC0\xC1\xF5\xFF",
       "\"" + kReplacement + kReplacement + kReplacement + kReplacement + "\""},
      {"lead byte at the end", "ab\xC3", "\"ab" + kReplacement + "\""},
      {"lead byte before ASCII", "\xC3z", "\"" + kReplacement + "z\""},
      {"truncated three-byte sequence", "\xE2\x82x", "\"" + kReplacement + "x\""},
      {"truncated four-byte sequence at the end", "\xF0\x9D\x84", "\"" + kReplacement + "\""},
      {"overlong two bytes", "\xC0\x80", "\"" + kReplacement + kReplacement + "\""},
      {"overlong three bytes", "\xE0\x80\x80",
       "\"" + kReplacement + kReplacement + kReplacement + "\""},
      {"surrogate", "\xED\xA0\x80", "\"" + kReplacement + kReplacement + kReplacement + "\""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80",
       "\"" + kReplacement + kReplacement + kReplacement + kReplacement + "\""},
      {"a quote after a truncated sequence", "\xE2\x82\"", "\"" + kReplacement + "\\\"\""},
  };
  for (const TestCase& test : kCases) {
    const std::string written = StringText(test.text);
    EXPECT_EQ(written, test.expected) << test.what;
    // The JSON library, as an independent reader and writer, agrees on every case.
    EXPECT_EQ(written, nlohmann::json(test.text).dump(-1, ' ', false,
                                                      nlohmann::json::error_handler_t::replace))
        << test.what;
    EXPECT_TRUE(nlohmann::json::accept(written)) << test.what;
  }
}

TEST(JsonWriterTest, NumbersAreTheShortestTextsThatReadBackExactly) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();
  constexpr double kSmallestNormal = std::numeric_limits<double>::min();
  struct TestCase {
    double value;
    const char* text;
  };
  const TestCase kCases[] = {
      // Integral values have no ".0"; zero keeps its sign.
      {0.0, "0"},
      {-0.0, "-0"},
      {100.0, "100"},
      {-3.0, "-3"},
      // Plain or exponent form, whichever is shorter, plain on a tie.
      {0.1, "0.1"},
      {0.001, "0.001"},
      {1e-5, "1e-05"},
      {1e15, "1e+15"},
      {1.2345678901234567e22, "1.2345678901234568e+22"},
      // A large integer in plain form has all its digits: the text is still the shortest.
      {123456789012345678.0, "123456789012345680"},
      {118.08625505, "118.08625505"},
      {1.0 / 3.0, "0.3333333333333333"},
      // The extremes of the format.
      {kMax, "1.7976931348623157e+308"},
      {-kMax, "-1.7976931348623157e+308"},
      {kSmallestNormal, "2.2250738585072014e-308"},
      {std::nextafter(kSmallestNormal, 0.0), "2.225073858507201e-308"},
      {kSmallestSubnormal, "5e-324"},
      {-kSmallestSubnormal, "-5e-324"},
  };
  for (const TestCase& test : kCases) {
    const std::string text = NumberText(test.value);
    EXPECT_EQ(text, test.text) << std::hexfloat << test.value;
    EXPECT_EQ(Bits(std::strtod(text.c_str(), nullptr)), Bits(test.value)) << text;
    EXPECT_TRUE(nlohmann::json::parse(text).is_number()) << text;
  }
}

/// The length of the shortest text in printf's %e form that reads back to `value`.
std::size_t ShortestScientificLength(double value) {
  constexpr int kMostDigitsAfterPoint = 16;  // 17 significant digits always suffice
  char text[40];
  int length = 0;
  for (int digits = 0; digits <= kMostDigitsAfterPoint; ++digits) {
    length = std::snprintf(text, sizeof text, "%.*e", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return static_cast<std::size_t>(length);
}

// Doubles of every exponent and sign, from their bits: each text reads back to the same bits,
// and is no longer than the shortest %e form that does (printf writes at least two exponent
// digits, as to_chars does).
TEST(JsonWriterTest, EveryFiniteDoubleReadsBackFromItsText) {
  constexpr int kValues = 1000000;
  constexpr int kShortestCheckedEvery = 10;  // the %e search costs up to 17 conversions
  constexpr std::uint64_t kSeed = 1234567;
  std::mt19937_64 random(kSeed);
  for (int i = 0; i < kValues; ++i) {
    double value = 0.0;
    do {
      const std::uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
    } while (!std::isfinite(value));
    const std::string text = NumberText(value);
    ASSERT_EQ(Bits(std::strtod(text.c_str(), nullptr)), Bits(value))
        << text << " from " << std::hexfloat << value;
    if (i % kShortestCheckedEvery == 0) {
      ASSERT_LE(text.size(), ShortestScientificLength(value)) << text;
    }
  }
}

TEST(JsonWriterTest, ValuesThatAreNotFiniteAreDocumentedStrings) {
  struct TestCase {
    double value;
    const char* text;
  };
  const TestCase kCases[] = {
      {std::numeric_limits<double>::infinity(), "\"Infinity\""},
      {-std::numeric_limits<double>::infinity(), "\"-Infinity\""},
      {std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
      {-std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
  };
  for (const TestCase& test : kCases) {
    const std::string text = NumberText(test.value);
    EXPECT_EQ(text, test.text);
    // Readers of the strings get the value back (as strtod reads them, like Number() and
    // float() do).
    const std::string word = nlohmann::json::parse(text).get<std::string>();
    const double back = std::strtod(word.c_str(), nullptr);
    if (std::isnan(test.value)) {
      EXPECT_TRUE(std::isnan(back)) << word;
    } else {
      EXPECT_EQ(back, test.value) << word;
    }
  }
}

TEST(JsonWriterTest, LayoutIsOneValuePerLineIndentedByLevel) {
  const std::string text = Written([](JsonWriter& json) {
    json.Open('{');
    json.Field("name");
    json.String("x");
    json.Field("empty array");
    json.Open('[');
    json.Close(']');
    json.Field("empty object");
    json.Open('{');
    json.Close('}');
    json.Field("values");
    json.Open('[');
    json.Element();
    json.Number(1.5);
    json.Element();
    json.Open('{');
    json.Field("on");
    json.Boolean(true);
    json.Field("count");
    json.Unsigned(std::numeric_limits<std::uint64_t>::max());
    json.Field("none");
    json.Null();
    json.Close('}');
    json.Close(']');
    json.Field("numbers");
    json.NumberArray({100.0, -std::numeric_limits<double>::infinity()});
    json.Field("no numbers");
    json.NumberArray({});
    json.Field("strings");
    json.StringArray({"a\"b", ""});
    json.Close('}');
  });
  EXPECT_EQ(text,
            "{\n"
            "  \"name\": \"x\",\n"
            "  \"empty array\": [],\n"
            "  \"empty object\": {},\n"
            "  \"values\": [\n"
            "    1.5,\n"
            "    {\n"
            "      \"on\": true,\n"
            "      \"count\": 18446744073709551615,\n"
            "      \"none\": null\n"
            "    }\n"
            "  ],\n"
            "  \"numbers\": [\n"
            "    100,\n"
            "    \"-Infinity\"\n"
            "  ],\n"
            "  \"no numbers\": [],\n"
            "  \"strings\": [\n"
            "    \"a\\\"b\",\n"
            "    \"\"\n"
            "  ]\n"
            "}");
}

// An array written in parts through continuations, each into its own piece, reads the same as
// the array written by one writer.
TEST(JsonWriterTest, ContinuationsWriteTheTextOfOneWriter) {
  struct TestCase {
    std::vector<std::size_t> partSizes;  // elements written through each continuation
  };
  const TestCase kCases[] = {
      {{}}, {{0}}, {{3}}, {{1, 1, 1}}, {{2, 0, 5}}, {{0, 4}},
  };
  const auto element = [](JsonWriter& json, std::size_t i) {
    json.Element();
    json.Open('{');
    json.Field("i");
    json.Unsigned(i);
    json.Close('}');
  };
  for (const TestCase& test : kCases) {
    std::size_t total = 0;
    for (const std::size_t size : test.partSizes) total += size;
    const std::string direct = Written([&](JsonWriter& json) {
      json.Open('[');
      for (std::size_t i = 0; i < total; ++i) element(json, i);
      json.Close(']');
    });
    BufferedOutput output;
    JsonWriter json(output);
    json.Open('[');
    std::size_t next = 0;
    for (const std::size_t size : test.partSizes) {
      BufferedOutput piece;
      JsonWriter part = json.Continuation(piece, next > 0);
      for (std::size_t i = 0; i < size; ++i) element(part, next++);
      output.Append(piece.Text());
    }
    if (total > 0) json.NoteValuesWritten();
    json.Close(']');
    EXPECT_EQ(std::string(output.Text()), direct) << total << " elements";
  }
}

}  // namespace
}  // namespace Tavix::Host
