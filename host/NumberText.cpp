// Locale-independent reading and writing of numbers, and quoting of user text in messages.
#include "host/NumberText.h"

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
constexpr int kMaxQuickDecimals = static_cast<int>(std::size(kPowersOfTen)) - 1;
/// Below 2^52 every midpoint k + 0.5 between integers is a double, and the rounded integer
/// fits the 64-bit integer it is printed from.
constexpr double kQuickScaledLimit = 0x1p52;
constexpr std::uint64_t kDecimalBase = 10;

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
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;  // exact: both are multiples of scaled's ulp
  if (fraction == 0.5) return std::nullopt;
  const auto rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1U : 0U);

  // From the last digit back: the decimals, the point, the integer part (at least "0"), and the
  // sign, "-0.000" included, as to_chars writes them.
  char* const end = buffer.data() + buffer.size();
  char* first = end;
  std::uint64_t rest = rounded;
  const auto nextDigit = [&rest] {
    const auto digit = static_cast<char>('0' + rest % kDecimalBase);
    rest /= kDecimalBase;
    return digit;
  };
  for (int i = 0; i < decimals; ++i) *--first = nextDigit();
  if (decimals > 0) *--first = '.';
  do {
    *--first = nextDigit();
  } while (rest != 0);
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

std::string_view FormatFixedInto(NumberTextBuffer& buffer, double value, int decimals) {
  if (!std::isfinite(value)) return ShortestInto(buffer, value);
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
