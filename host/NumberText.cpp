// Locale-independent reading and writing of numbers, and quoting of user text in messages.
#include "host/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace Tavix::Host {
namespace {

/// Room for any double printed by std::to_chars in the forms used here: the longest, the fixed
/// form, has at most 15 integer digits, a sign, a point and kMaxDecimals decimals.
constexpr std::size_t kFormatBufferSize = 128;
/// More decimals than any report uses; it bounds the buffer above.
constexpr int kMaxDecimals = 40;
/// From this magnitude on, the fixed form would be long and falsely precise: scientific instead.
constexpr double kLargestFixedMagnitude = 1e15;
/// Significant digits of the scientific fallback of FormatFixed: enough to tell values apart.
constexpr int kFallbackSignificantDigits = 10;
/// Longest part of a user's text quoted in a message; the rest is cut off.
constexpr std::size_t kMaxQuotedLength = 40;

std::string ToCharsText(double value, std::chars_format format, int precision) {
  std::array<char, kFormatBufferSize> buffer{};
  const std::to_chars_result result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer.data(), result.ptr);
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

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return FormatShortest(value);
  if (std::fabs(value) >= kLargestFixedMagnitude || decimals > kMaxDecimals) {
    return FormatScientific(value, kFallbackSignificantDigits);
  }
  return ToCharsText(value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
}

std::string FormatScientific(double value, int significantDigits) {
  if (!std::isfinite(value)) return FormatShortest(value);
  int digitsAfterPoint = significantDigits > 1 ? significantDigits - 1 : 0;
  if (digitsAfterPoint > kMaxDecimals) digitsAfterPoint = kMaxDecimals;
  return ToCharsText(value, std::chars_format::scientific, digitsAfterPoint);
}

std::string FormatShortest(double value) {
  std::array<char, kFormatBufferSize> buffer{};
  const std::to_chars_result result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer.data(), result.ptr);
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
