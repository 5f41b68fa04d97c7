// Locale-independent reading and writing of numbers, and quoting of user text in messages.
#include "host/text/NumberText.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <system_error>

namespace Tavix::Host {
namespace {

/// More decimals than any report uses; it bounds the buffer above.
constexpr int kMaxDecimals = 40;
/// Significant digits of the scientific fallback of FormatFixed: enough to tell values apart.
constexpr int kFallbackSignificantDigits = 10;
/// Longest part of a user's text quoted in a message; the rest is cut off.
constexpr std::size_t kMaxQuotedLength = 40;
/// What a text that does not fit would read as; kNumberTextCapacity leaves room for every text.
constexpr std::string_view kUnformattable = "?";

std::string_view ToCharsInto(NumberTextBuffer& buffer, double value, std::chars_format format,
                             int precision) {
  const std::to_chars_result result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
  if (result.ec != std::errc()) return kUnformattable;
  return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

std::string_view ShortestInto(NumberTextBuffer& buffer, double value) {
  const std::to_chars_result result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (result.ec != std::errc()) return kUnformattable;
  return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

/// The powers of ten up to which the quick fixed form below applies; all are exact doubles (10^22
/// is the last), and a report uses at most 10^6.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
/// The same powers as integers, to split the rounded scaled value at the point.
constexpr std::uint64_t kIntegerPowersOfTen[] = {1ULL,
                                                 10ULL,
                                                 100ULL,
                                                 1000ULL,
                                                 10000ULL,
                                                 100000ULL,
                                                 1000000ULL,
                                                 10000000ULL,
                                                 100000000ULL,
                                                 1000000000ULL,
                                                 10000000000ULL,
                                                 100000000000ULL,
                                                 1000000000000ULL,
                                                 10000000000000ULL,
                                                 100000000000000ULL,
                                                 1000000000000000ULL};
static_assert(std::size(kPowersOfTen) == std::size(kIntegerPowersOfTen),
              "both tables of powers of ten must cover the same decimal counts");
constexpr int kMaxQuickDecimals = static_cast<int>(std::size(kPowersOfTen)) - 1;
/// Below 2^52 every midpoint k + 0.5 between integers is a double, and the rounded integer
/// fits the 64-bit integer it is printed from.
constexpr double kQuickScaledLimit = 0x1p52;

/// The texts of 00 to 99, back to back: digits are written two at a time from this table, so a
/// number of n digits takes n/2 divisions by the constant 100 (which compilers turn into a
/// multiplication) instead of one division per digit.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
constexpr std::uint64_t kPairBase = 100;
constexpr std::uint64_t kDigitBase = 10;

/// Writes the last two digits of `value` before `end`; returns value / 100.
std::uint64_t PutLastPair(char*& end, std::uint64_t value) {
  const std::uint64_t rest = value / kPairBase;
  const std::size_t pair = static_cast<std::size_t>(value - rest * kPairBase) * 2;
  end -= 2;
  end[0] = kDigitPairs[pair];
  end[1] = kDigitPairs[pair + 1];
  return rest;
}

/// Writes exactly `digits` digits of `value` (< 10^digits), leading zeros included, so that
/// they end before `end`; returns where they start.
char* PutDigitsBefore(char* end, std::uint64_t value, int digits) {
  for (; digits >= 2; digits -= 2) value = PutLastPair(end, value);
  if (digits == 1) *--end = static_cast<char>('0' + value);
  return end;
}

/// Writes the digits of `value`, at least one, so that they end before `end`; returns where they
/// start.
char* PutIntegerBefore(char* end, std::uint64_t value) {
  while (value >= kPairBase) value = PutLastPair(end, value);
  if (value >= kDigitBase) {
    PutLastPair(end, value);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// The fixed form in the common case, without to_chars's exact long arithmetic, which costs far
// more than the number it prints. s = |value|·10^decimals is the exact product P rounded once.
// Rounding is monotonic and the midpoint k + 0.5 between the integers around s is a double, so
// s lies on the same side of it as P, or on it. Off it, P rounds to the same integer as s, and
// that integer's digits with the point put in are exactly what to_chars writes (its rounding is
// exact). On it, and for larger s, returns nothing: to_chars decides, ties included.
std::optional<std::string_view> QuickFixedInto(NumberTextBuffer& buffer, double value,
                                               int decimals) {
  if (decimals < 0 || decimals > kMaxQuickDecimals) return std::nullopt;
  const double scaled = std::fabs(value) * kPowersOfTen[decimals];
  if (!(scaled < kQuickScaledLimit)) return std::nullopt;
  // The conversion truncates, which for 0 <= scaled < 2^52 is the floor, and exactly.
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);  // exact: see above
  if (fraction == 0.5) return std::nullopt;
  const std::uint64_t rounded = whole + (fraction > 0.5 ? 1U : 0U);

  // From the last digit back: the decimals, the point, the integer part (at least "0"), and the
  // sign, "-0.000" included, as to_chars writes them.
  const std::uint64_t unit = kIntegerPowersOfTen[decimals];
  const std::uint64_t integerPart = rounded / unit;
  char* const end = buffer.data() + buffer.size();
  char* first = end;
  if (decimals > 0) {
    first = PutDigitsBefore(first, rounded - integerPart * unit, decimals);
    *--first = '.';
  }
  first = PutIntegerBefore(first, integerPart);
  if (std::signbit(value)) *--first = '-';
  return std::string_view(first, static_cast<std::size_t>(end - first));
}

std::string_view ScientificInto(NumberTextBuffer& buffer, double value, int significantDigits) {
  if (!std::isfinite(value)) return ShortestInto(buffer, value);
  int digitsAfterPoint = significantDigits > 1 ? significantDigits - 1 : 0;
  if (digitsAfterPoint > kMaxDecimals) digitsAfterPoint = kMaxDecimals;
  return ToCharsInto(buffer, value, std::chars_format::scientific, digitsAfterPoint);
}

}  // namespace

std::string_view TrimSpaces(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

NumberStatus ParseFiniteDouble(std::string_view text, double& value) {
  text = TrimSpaces(text);
  // from_chars takes no '+'; a second sign after it ("+-1") must still fail.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      return NumberStatus::kNotANumber;
    }
  }
  if (text.empty()) return NumberStatus::kNotANumber;
  double parsed = 0.0;
  const char* const end = text.data() + text.size();
  const std::from_chars_result result =
      std::from_chars(text.data(), end, parsed, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) return NumberStatus::kOutOfRange;
  if (result.ec != std::errc() || result.ptr != end) return NumberStatus::kNotANumber;
  if (!std::isfinite(parsed)) return NumberStatus::kNotFinite;
  value = parsed;
  return NumberStatus::kOk;
}

std::string DescribeNumberProblem(NumberStatus status) {
  switch (status) {
    case NumberStatus::kOk:
      return "is a number";
    case NumberStatus::kNotANumber:
      return "is not a number";
    case NumberStatus::kOutOfRange:
      return "is out of the range of double-precision numbers";
    case NumberStatus::kNotFinite:
      return "is not a finite number";
  }
  return "is not a number";
}

std::string_view NonFiniteText(double value) {
  assert(!std::isfinite(value) && "only a value that is not finite has a marker");
  if (std::isnan(value)) return kNotANumberText;
  return value > 0.0 ? kPlusInfinityText : kMinusInfinityText;
}

std::string_view FormatFixedInto(NumberTextBuffer& buffer, double value, int decimals) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  if (std::fabs(value) >= kLargestFixedMagnitude || decimals > kMaxDecimals) {
    return ScientificInto(buffer, value, kFallbackSignificantDigits);
  }
  const int digitsAfterPoint = decimals < 0 ? 0 : decimals;
  if (const auto quick = QuickFixedInto(buffer, value, digitsAfterPoint)) return *quick;
  return ToCharsInto(buffer, value, std::chars_format::fixed, digitsAfterPoint);
}

std::string FormatFixed(double value, int decimals) {
  NumberTextBuffer buffer;
  return std::string(FormatFixedInto(buffer, value, decimals));
}

std::string FormatScientific(double value, int significantDigits) {
  NumberTextBuffer buffer;
  return std::string(ScientificInto(buffer, value, significantDigits));
}

std::string FormatShortest(double value) {
  NumberTextBuffer buffer;
  return std::string(ShortestInto(buffer, value));
}

std::string FormatPositional(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < kLargestPositional) || (magnitude < kSmallestPositional && value != 0.0)) {
    return FormatShortest(value);
  }
  // The fixed form of to_chars without a precision is the shortest that reads back; below
  // 1e21 it has at most 21 digits before the point and, from 1e-6 on, 23 after it.
  constexpr std::size_t kPositionalCapacity = 64;
  char text[kPositionalCapacity];
  const std::to_chars_result result =
      std::to_chars(text, text + kPositionalCapacity, value, std::chars_format::fixed);
  return result.ec == std::errc() ? std::string(text, result.ptr) : FormatShortest(value);
}

std::string QuoteForMessage(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  constexpr unsigned char kFirstPrintable = 0x20;
  constexpr unsigned char kLastPrintable = 0x7E;
  std::string quoted = "'";
  const std::size_t shown = text.size() < kMaxQuotedLength ? text.size() : kMaxQuotedLength;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= kFirstPrintable && byte <= kLastPrintable) {
      quoted += static_cast<char>(byte);
    } else {
      quoted += "\\x";
      quoted += kHexDigits[byte >> 4];
      quoted += kHexDigits[byte & 0x0F];
    }
  }
  if (shown < text.size()) quoted += "...";
  quoted += '\'';
  return quoted;
}

}  // namespace Tavix::Host
