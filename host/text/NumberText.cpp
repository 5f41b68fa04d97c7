// Locale-independent reading and writing of numbers, and quoting of user text in messages.
#include "host/text/NumberText.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "host/text/DigitWords.h"
#include "host/text/ParsePowersOfFive.h"
#include "host/text/TerminalText.h"
#include "host/text/WideMultiply.h"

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

/// The powers of ten up to which the quick fixed form below applies; all are exact doubles (10^22
/// is the last), and a report uses at most 10^6.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kMaxQuickDecimals = static_cast<int>(std::size(kPowersOfTen)) - 1;
/// Below 2^52 every midpoint k + 0.5 between integers is a double, and the rounded integer
/// fits the 64-bit integer it is printed from.
constexpr double kQuickScaledLimit = 0x1p52;

/// PutIntegerBefore, the last eight digits at once (EightDigitLanes) where there are more.
char* PutLongIntegerBefore(char* end, std::uint64_t value) {
  if (value < kHundredMillion) return PutIntegerBefore(end, value);
  const std::uint64_t upper = value / kHundredMillion;
  const std::uint64_t text =
      EightDigitLanes(static_cast<std::uint32_t>(value - upper * kHundredMillion)) + kAsciiZeros;
  std::memcpy(end - sizeof text, &text, sizeof text);
  return PutIntegerBefore(end - sizeof text, upper);
}

/// 10^decimals as an integer, for the divisions by a constant below.
constexpr std::uint64_t IntegerPowerOfTen(int decimals) {
  std::uint64_t power = 1;
  for (int i = 0; i < decimals; ++i) power *= kDigitBase;
  return power;
}

/// The digits of `rounded` with a point before its last kDecimals (none for 0), written so that
/// they end before `end`: the decimals first, leading zeros included, then the integer part (at
/// least "0"). Only the text's bytes are written, each once, so a caller may copy the text right
/// away or write it where it stays (a load of bytes just stored one by one and moved would wait
/// for the stores).
/// Writes exactly kDigits digits of `value` (< 10^kDigits), leading zeros included, so that they
/// end before `end`, and nothing else; up to 8 of them from one word of digit lanes.
template <int kDigits>
char* PutDecimalsBefore(char* end, std::uint64_t value) {
  constexpr int kLanes = 8;
  if constexpr (kDigits <= kLanes) {
    constexpr int kByte = 8;
    const std::uint64_t text = (EightDigitLanes(static_cast<std::uint32_t>(value)) + kAsciiZeros) >>
                               (kByte * (kLanes - kDigits));
    std::memcpy(end - kDigits, &text, kDigits);
    return end - kDigits;
  } else {
    return PutDigitsBefore(end, value, kDigits);
  }
}

template <int kDecimals>
char* PutScaledBefore(char* end, std::uint64_t rounded) {
  if constexpr (kDecimals == 0) {
    return PutLongIntegerBefore(end, rounded);
  } else {
    constexpr std::uint64_t kUnit = IntegerPowerOfTen(kDecimals);  // a division by a constant
    const std::uint64_t whole = rounded / kUnit;
    char* const point = PutDecimalsBefore<kDecimals>(end, rounded - whole * kUnit) - 1;
    *point = '.';
    return PutLongIntegerBefore(point, whole);
  }
}

using ScaledWriter = char* (*)(char*, std::uint64_t);

template <std::size_t... kDecimals>
constexpr std::array<ScaledWriter, sizeof...(kDecimals)> MakeScaledWriters(
    std::index_sequence<kDecimals...>) {
  return {&PutScaledBefore<static_cast<int>(kDecimals)>...};
}

/// PutScaledBefore for each decimal count of the quick form.
constexpr std::array<ScaledWriter, kMaxQuickDecimals + 1> kScaledWriters =
    MakeScaledWriters(std::make_index_sequence<kMaxQuickDecimals + 1>());

// The fixed form in the common case, without to_chars's exact long arithmetic, which costs far
// more than the number it prints. s = |value|·10^decimals is the exact product P rounded once.
// Rounding is monotonic and the midpoint k + 0.5 between the integers around s is a double, so
// s lies on the same side of it as P, or on it. Off it, P rounds to the same integer as s, and
// that integer's digits with the point put in are exactly what to_chars writes (its rounding is
// exact). On it, and for larger s, returns null: to_chars decides, ties included. Otherwise the
// text ends right before `end`, and where it starts is returned; nothing but the text is
// written.
char* QuickFixedBefore(char* end, double value, int decimals) {
  if (decimals < 0 || decimals > kMaxQuickDecimals) return nullptr;
  const double scaled = std::fabs(value) * kPowersOfTen[decimals];
  if (!(scaled < kQuickScaledLimit)) return nullptr;
  // The conversion truncates, which for 0 <= scaled < 2^52 is the floor, and exactly.
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);  // exact: see above
  if (fraction == 0.5) return nullptr;
  const std::uint64_t rounded = whole + (fraction > 0.5 ? 1U : 0U);
  // The digits and the point, then the sign, "-0.000" included, as to_chars writes them.
  char* first = kScaledWriters[static_cast<std::size_t>(decimals)](end, rounded);
  if (std::signbit(value)) *--first = '-';
  return first;
}

// Reading: the decimal's digits (up to 19 significant ones) and its power of ten, then the
// double nearest to it. Where the digits fit a double's significand and the power of ten is
// one too (up to 10^22), one division or multiplication rounds the exact quotient or product
// once, which is the nearest double (Clinger). Otherwise the digits times the 128-bit power of
// five give the significand and its rounding (Eisel and Lemire): the product's upper bits
// decide, save where they cannot, and those cases are left to from_chars.

/// The layout of a double.
constexpr int kSignificandBits = 52;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kSignificandBits;
constexpr std::uint64_t kSignificandMask = kHiddenBit - 1;
constexpr unsigned kExponentMask = 0x7FF;

/// The zero bits above the highest set bit of `value` (> 0).
int LeadingZeroBits(std::uint64_t value) { return __builtin_clzll(value); }

/// Powers of ten that are exact doubles: 10^22 is the last (5^22 < 2^53).
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPowerOfTen = static_cast<int>(std::size(kExactPowersOfTen)) - 1;
/// Integers up to 2^53 are exact doubles.
constexpr std::uint64_t kLargestExactInteger = std::uint64_t{1} << 53;
/// Significant digits that always fit 64 bits.
constexpr int kMaxParsedDigits = 19;
/// Exponent digits beyond which the value is 0 or infinite anyway: from_chars decides.
constexpr int kMaxExponentValue = 100000;
/// The lowest 9 bits of the product's upper half: all ones means the truncated table entry may
/// have cut off a carry into the significand's bits, so the lower entry is multiplied in too.
constexpr std::uint64_t kPrecisionMask = 0x1FF;
/// floor(q * log2(10)) + 63 as ((217706 * q) >> 16) + 63: 217706 is log2(10) * 2^16, rounded.
constexpr std::int64_t kLog2Of10Times2To16 = 217706;
/// Decimal exponents whose products can lie exactly halfway between two doubles, where the
/// rounding goes to even: 5^q fits 64 bits up to q = 23, and 2^-q with q >= -4 keeps the tie.
constexpr int kLowestTieExponent = -4;
constexpr int kHighestTieExponent = 23;
constexpr int kDoubleExponentBias = 1023;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// The bytes at the start of an 8-byte word (the first in the lowest byte) that are digits,
/// given the word XOR '0' in every byte (a byte is a digit exactly where that leaves 0..9): 8,
/// or where the first byte of another value stands. Adding 0x76 sets the high bit of each byte
/// above 9; a carry out of a byte of 0x8A or more (its own high bit set) only reaches later
/// bytes, so the first flagged byte is the first that is not a digit.
[[gnu::always_inline]] inline int LeadingDigitBytes(std::uint64_t digitValues) {
  constexpr std::uint64_t kAboveNine = 0x7676767676767676ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const std::uint64_t notDigits = ((digitValues + kAboveNine) | digitValues) & kHighBits;
  return notDigits == 0 ? 8 : __builtin_ctzll(notDigits) / 8;
}

/// The value of the 8 digits 0..9 of a word, the first (most significant) in the lowest byte:
/// pairs, quadruples and the whole combined by three multiplications (each lane's digits
/// weighted by 10, 100 and 10^4).
[[gnu::always_inline]] inline std::uint64_t EightDigitsValue(std::uint64_t word) {
  word = word * 10 + (word >> 8);  // pairs in the even bytes
  constexpr std::uint64_t kPairMask = 0x000000FF000000FFULL;
  constexpr std::uint64_t kPairWeights = 100 + (1000000ULL << 32);
  constexpr std::uint64_t kQuadWeights = 1 + (10000ULL << 32);
  return (((word & kPairMask) * kPairWeights) + (((word >> 16) & kPairMask) * kQuadWeights)) >> 32;
}

/// Reads the run of digits at `p` on into `digits` (digits * 10^n + the run's value, modulo
/// 2^64 past 19 digits: the caller counts them) and returns how many there were. Where 8 bytes
/// are there, they are taken as one word: its leading digits at once (moved to the word's end,
/// so that they are the last digits of an 8-digit value), and on while all 8 are digits.
[[gnu::always_inline]] inline int TakeDigits(const char*& position, const char* last,
                                             std::uint64_t& value) {
  constexpr int kWordBytes = 8;
  const char* p = position;
  std::uint64_t digits = value;
  int taken = 0;
  while (last - p >= kWordBytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t values = word ^ kAsciiZeros;
    const int run = LeadingDigitBytes(values);
    if (run == 0) break;
    const std::uint64_t runValue =
        EightDigitsValue(run == kWordBytes ? values : values << (8 * (kWordBytes - run)));
    digits = digits * kIntegerPowersOf10To17[run] + runValue;
    p += run;
    taken += run;
    if (run < kWordBytes) {
      position = p;
      value = digits;
      return taken;
    }
  }
  for (; p != last && IsDigit(*p); ++p, ++taken) {
    digits = digits * kDigitBase + static_cast<std::uint64_t>(*p - '0');
  }
  position = p;
  value = digits;
  return taken;
}

/// The double nearest to digits * 10^q (digits > 0), in bits, or nothing where the product
/// cannot decide, the value is subnormal or it overflows.
std::optional<std::uint64_t> NearestDoubleBits(std::uint64_t digits, int q) {
  if (q < kParseLowestPowerOfFive || q > kParseHighestPowerOfFive) return std::nullopt;
  const int leadingZeros = LeadingZeroBits(digits);
  digits <<= leadingZeros;
  const ParsePowerOfFive& power = kParsePowersOfFive[q - kParseLowestPowerOfFive];
  WideProduct product = MultiplyWide(digits, power.upper);
  if ((product.upper & kPrecisionMask) == kPrecisionMask) {
    const std::uint64_t carry = MultiplyHigh(digits, power.lower);
    product.lower += carry;
    if (carry > product.lower) ++product.upper;
    if ((product.upper & kPrecisionMask) == kPrecisionMask && product.lower == ~std::uint64_t{0}) {
      return std::nullopt;
    }
  }
  const int upperBit = static_cast<int>(product.upper >> 63);
  const int shift = upperBit + 64 - kSignificandBits - 3;
  std::uint64_t significand = product.upper >> shift;
  int biased = static_cast<int>(((kLog2Of10Times2To16 * q) >> 16) + 63) + upperBit - leadingZeros +
               kDoubleExponentBias;
  if (biased <= 0) return std::nullopt;
  // Exactly halfway between two doubles: round to the even one instead of up.
  if (product.lower <= 1 && q >= kLowestTieExponent && q <= kHighestTieExponent &&
      (significand & 3) == 1 && (significand << shift) == product.upper) {
    significand &= ~std::uint64_t{1};
  }
  significand += significand & 1;
  significand >>= 1;
  if (significand >= (kHiddenBit << 1)) {
    significand = kHiddenBit;
    ++biased;
  }
  if (biased >= static_cast<int>(kExponentMask)) return std::nullopt;
  return (static_cast<std::uint64_t>(biased) << kSignificandBits) |
         (significand & kSignificandMask);
}

std::string_view ScientificInto(NumberTextBuffer& buffer, double value, int significantDigits) {
  if (!std::isfinite(value)) {
    return std::string_view(
        buffer.data(),
        static_cast<std::size_t>(WriteShortest(buffer.data(), value) - buffer.data()));
  }
  int digitsAfterPoint = significantDigits > 1 ? significantDigits - 1 : 0;
  if (digitsAfterPoint > kMaxDecimals) digitsAfterPoint = kMaxDecimals;
  return ToCharsInto(buffer, value, std::chars_format::scientific, digitsAfterPoint);
}

}  // namespace

std::from_chars_result ParseDouble(const char* first, const char* last, double& value) {
  const auto general = [&] {
    return std::from_chars(first, last, value, std::chars_format::general);
  };
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  const char* const start = p;
  std::uint64_t digits = 0;
  int significant = 0;
  int exponent = 0;
  while (p != last && *p == '0') ++p;
  significant += TakeDigits(p, last, digits);
  bool anyDigit = p != start;
  if (p != last && *p == '.') {
    const char* const fraction = ++p;
    if (significant == 0) {
      for (; p != last && *p == '0'; ++p) --exponent;
    }
    const int fractionDigits = TakeDigits(p, last, digits);
    significant += fractionDigits;
    exponent -= fractionDigits;
    anyDigit = anyDigit || p != fraction;
  }
  if (!anyDigit || significant > kMaxParsedDigits) return general();
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    const bool negativeExponent = e != last && *e == '-';
    if (e != last && (*e == '+' || *e == '-')) ++e;
    if (e == last || !IsDigit(*e)) return general();
    int written = 0;
    for (; e != last && IsDigit(*e); ++e) {
      if (written >= kMaxExponentValue) return general();
      written = written * static_cast<int>(kDigitBase) + (*e - '0');
    }
    exponent += negativeExponent ? -written : written;
    p = e;
  }
  double magnitude = 0.0;
  if (digits == 0) {
    magnitude = 0.0;
  } else if (digits <= kLargestExactInteger && exponent >= -kLargestExactPowerOfTen &&
             exponent <= kLargestExactPowerOfTen) {
    const auto exact = static_cast<double>(digits);
    magnitude =
        exponent < 0 ? exact / kExactPowersOfTen[-exponent] : exact * kExactPowersOfTen[exponent];
  } else if (const std::optional<std::uint64_t> bits = NearestDoubleBits(digits, exponent)) {
    std::memcpy(&magnitude, &*bits, sizeof magnitude);
  } else {
    return general();
  }
  value = negative ? -magnitude : magnitude;
  return {p, std::errc()};
}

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
  const std::from_chars_result result = ParseDouble(text.data(), end, parsed);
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
  char* const end = buffer.data() + buffer.size();
  if (const char* const first = QuickFixedBefore(end, value, digitsAfterPoint)) {
    return std::string_view(first, static_cast<std::size_t>(end - first));
  }
  return ToCharsInto(buffer, value, std::chars_format::fixed, digitsAfterPoint);
}

char* PutFixedBefore(char* end, double value, int decimals) {
  if (std::isfinite(value) && std::fabs(value) < kLargestFixedMagnitude &&
      decimals <= kMaxDecimals) {
    if (char* const first = QuickFixedBefore(end, value, decimals < 0 ? 0 : decimals)) {
      return first;
    }
  }
  NumberTextBuffer buffer;
  const std::string_view text = FormatFixedInto(buffer, value, decimals);
  char* const first = end - text.size();
  std::memcpy(first, text.data(), text.size());
  return first;
}

char* PutEightDigits(char* out, std::uint32_t value) {
  assert(value < kHundredMillion && "eight digits hold the value");
  const std::uint64_t text = EightDigitLanes(value) + kAsciiZeros;
  std::memcpy(out, &text, sizeof text);
  return out + sizeof text;
}

std::string FormatFixed(double value, int decimals) {
  NumberTextBuffer buffer;
  return std::string(FormatFixedInto(buffer, value, decimals));
}

std::string FormatScientific(double value, int significantDigits) {
  NumberTextBuffer buffer;
  return std::string(ScientificInto(buffer, value, significantDigits));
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
  constexpr unsigned char kFirstPrintable = 0x20;
  constexpr unsigned char kLastPrintable = 0x7E;
  std::string quoted = "'";
  const std::size_t shown = text.size() < kMaxQuotedLength ? text.size() : kMaxQuotedLength;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= kFirstPrintable && byte <= kLastPrintable) {
      quoted += static_cast<char>(byte);
    } else {
      AppendByteEscape(quoted, byte);
    }
  }
  if (shown < text.size()) quoted += "...";
  quoted += '\'';
  return quoted;
}

}  // namespace Tavix::Host
