// The shortest text that reads back to exactly a given double, as std::to_chars writes it.
#include "host/text/ShortestText.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/text/DigitWords.h"
#include "host/text/ShortestDecimal.h"
#include "host/text/WideMultiply.h"

namespace Tavix::Host {
namespace {

constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kDoubleFractionBits;
constexpr std::uint64_t kFractionMask = kHiddenBit - 1;
constexpr int kWordDigits = 8;

/// floor(e * log10(2)) by a fixed-point multiplication (log10(2) * 2^41, rounded down), exact
/// for 0 <= e <= 64.
constexpr std::int64_t kLog10Of2Times2To41 = 661971961083;

/// The decimal digits of `value` (> 0): floor(log10(2^bits)) or one more.
int DigitCount(std::uint64_t value) {
  const int bits = 64 - __builtin_clzll(value);
  const int count = static_cast<int>(bits * kLog10Of2Times2To41 >> 41);
  return value >= kIntegerPowersOf10To17[count] ? count + 1 : count;
}

/// A word of eight digit bytes, the first in the lowest byte, stored at `out` as they are.
void StoreWord(char* out, std::uint64_t word) { std::memcpy(out, &word, sizeof word); }

/// The 16 bytes from the `skip`th on (0..15) of the 24-byte run `first`, `second`, then zeros
/// (each word's first byte in its lowest), as two words; without branches, since the place of a
/// decimal point changes from one number to the next.
struct TwoWords {
  std::uint64_t first;
  std::uint64_t second;
};
TwoWords RunFrom(std::uint64_t first, std::uint64_t second, int skip) {
  const bool pastFirst = skip >= kWordDigits;
  const std::uint64_t low = pastFirst ? second : first;
  const std::uint64_t high = pastFirst ? 0 : second;
  const int bits = 8 * (skip & (kWordDigits - 1));
  // (high << 1) << (63 - bits) is high << (64 - bits), and 0 for bits == 0, where a shift by 64
  // would be undefined.
  return {(low >> bits) | ((high << 1) << (63 - bits)), high >> bits};
}

/// Where a decimal written out as an integer stops being the value itself: below 10^16 (< 2^54)
/// the rounding interval holds no other integer than the value, so the shortest decimal of an
/// integer-valued double is that integer. Beyond, to_chars's fixed form writes the value's exact
/// digits where the shortest decimal ends in zeros (2^62 is 4611686018427387904, not
/// 4611686018427388000): that form is left to to_chars.
constexpr int kLargestExactIntegerPoint = kMostShortestDigits - 1;

/// to_chars's own text: for the values this writer leaves to it.
[[gnu::noinline]] char* WriteByToChars(char* out, double value) {
  return std::to_chars(out, out + kShortestTextCapacity, value).ptr;
}

/// The digits of `decimal`, the shortest decimal of the nonzero finite `value`.
//
// The digits are made 17 at a time: the first alone, the other 16 in one vector register (or
// two words), ready to be stored straight from registers in words of eight.
[[gnu::always_inline]] inline ShortestDigits DigitsOf(Decimal decimal, double value,
                                                      bool negative) {
  // 17 digits d1 d2 ... d17 with value = 0.d1d2...d17 * 10^point. A normal double's digits
  // number 15 to 17: two comparisons, no branch and no table, so that the digits' conversion
  // starts early; other decimals (of subnormals) are counted.
  int count = 0;
  std::uint64_t digits17 = 0;
  constexpr int kFewest = kFewestNormalShortestDigits;
  if (decimal.digits >= kIntegerPowersOf10To17[kFewest - 1]) {
    // As arithmetic on the comparisons' values, which compilers keep free of branches.
    const auto under17 = static_cast<std::uint64_t>(decimal.digits < kIntegerPowersOf10To17[16]);
    const auto under16 = static_cast<std::uint64_t>(decimal.digits < kIntegerPowersOf10To17[15]);
    count = kMostShortestDigits - static_cast<int>(under17 + under16);
    // 1, 10 or 100.
    digits17 =
        decimal.digits * (1 + (kDigitBase - 1) * under17 + (kPairBase - kDigitBase) * under16);
  } else {
    count = DigitCount(decimal.digits);
    digits17 = decimal.digits * kIntegerPowersOf10To17[kMostShortestDigits - count];
  }
  assert(digits17 >= kIntegerPowersOf10To17[16] && digits17 < kIntegerPowersOf10To17[17] &&
         "17 digits");

  // floor(digits17 / 10^8) and floor(that / 10^8), by multiplications: 193428131138340668 is
  // ceil(2^84 / 10^8) and 1441151881 ceil(2^57 / 10^8), exact for these ranges.
  const std::uint64_t upperNine = MultiplyHigh(digits17, 193428131138340668ULL) >> 20;
  const auto low8 = static_cast<std::uint32_t>(digits17 - upperNine * kHundredMillion);
  const auto first = static_cast<std::uint32_t>((upperNine * 1441151881ULL) >> 57);
  const auto middle8 = static_cast<std::uint32_t>(upperNine - first * kHundredMillion);
  const SixteenDigits rest = SixteenDigitText(middle8, low8);
  ShortestDigits digits{};
  digits.second8 = rest.first8;
  digits.third8 = rest.last8;
  digits.value = value;
  digits.point = decimal.exponent + count;
  digits.length = 1 + rest.significant;
  digits.first = static_cast<char>('0' + first);
  digits.negative = negative;
  digits.ownText = false;
  return digits;
}

/// ShortestDigitsOf for zeros, subnormals, infinities and NaNs.
[[gnu::noinline]] ShortestDigits UncommonDigitsOf(double value, std::uint64_t fraction,
                                                  unsigned biased) {
  if (biased != 0 || fraction == 0) {
    ShortestDigits digits{};
    digits.value = value;
    digits.ownText = true;
    return digits;
  }
  return DigitsOf(ShortestDecimal(fraction, biased), value, std::signbit(value));
}

[[gnu::always_inline]] inline ShortestDigits MakeDigits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto biased =
      static_cast<unsigned>(bits >> kDoubleFractionBits) & kDoubleBiasedExponentMask;
  const std::uint64_t fraction = bits & kFractionMask;
  // Biased exponents 0 and 0x7FF: zeros, subnormals, infinities and NaNs, kept out of the
  // common path.
  if (biased - 1 >= kDoubleBiasedExponentMask - 1) return UncommonDigitsOf(value, fraction, biased);
  return DigitsOf(ShortestDecimal(fraction, biased), value, (bits >> 63) != 0);
}

/// Writes the digits as to_chars's plain form does: without trailing zeros, in fixed notation
/// where that is no longer than scientific notation with its exponent of at least two digits
/// ("1e-05", "1.5e+300"). A decimal point is put in by storing the digits after it again one
/// place on (stores over stores, no bytes read back).
[[gnu::always_inline]] inline char* Place(char* out, const ShortestDigits& digits) {
  if (digits.ownText) return WriteByToChars(out, digits.value);
  char* const start = out;
  *out = '-';
  out += digits.negative ? 1 : 0;
  const int point = digits.point;
  const int length = digits.length;
  if (point > 0 && point < length) {
    // The point among the digits, the usual case: d1 ... d17, then the digits from
    // d(point + 1) on again one place further, after the point.
    out[0] = digits.first;
    StoreWord(out + 1, digits.second8);
    StoreWord(out + 1 + kWordDigits, digits.third8);
    const TwoWords after = RunFrom(digits.second8, digits.third8, point - 1);
    StoreWord(out + point + 1, after.first);
    StoreWord(out + point + 1 + kWordDigits, after.second);
    out[point] = '.';
    return out + length + 1;
  }
  // Scientific notation: d1, the point where more digits follow, 'e', the exponent's sign and
  // at least two digits.
  const int scientificExponent = point - 1;
  constexpr int kThreeDigitExponent = 100;
  const int exponentDigits = std::abs(scientificExponent) >= kThreeDigitExponent ? 3 : 2;
  const int pointIfMore = length > 1 ? 1 : 0;
  if (point <= 0) {
    // "0." and the zeros after the point before the first digit, if no longer than the
    // scientific form: the zeros at most 2 + pointIfMore, so the exponent has two digits.
    if (-point <= 2 + pointIfMore) {
      std::memcpy(out, "0.000", 5);
      char* const first = out + 2 - point;
      first[0] = digits.first;
      StoreWord(first + 1, digits.second8);
      StoreWord(first + 1 + kWordDigits, digits.third8);
      return first + length;
    }
  } else if (point <= length + pointIfMore + 2 + exponentDigits) {
    // An integer, written out with its zeros where that is no longer.
    if (point > length && point > kLargestExactIntegerPoint) {
      return WriteByToChars(start, digits.value);
    }
    out[0] = digits.first;
    StoreWord(out + 1, digits.second8);
    StoreWord(out + 1 + kWordDigits, digits.third8);
    std::memset(out + length, '0', kMostShortestDigits);
    return out + point;
  }
  out[0] = digits.first;
  out[1] = '.';
  StoreWord(out + 2, digits.second8);
  StoreWord(out + 2 + kWordDigits, digits.third8);
  out += length + pointIfMore;
  *out++ = 'e';
  *out++ = scientificExponent < 0 ? '-' : '+';
  const int magnitude = std::abs(scientificExponent);
  PutDigitsBefore(out + exponentDigits, static_cast<std::uint64_t>(magnitude), exponentDigits);
  return out + exponentDigits;
}

}  // namespace

ShortestDigits ShortestDigitsOf(double value) { return MakeDigits(value); }

char* PlaceShortest(char* out, const ShortestDigits& digits) { return Place(out, digits); }

char* WriteShortest(char* out, double value) { return Place(out, MakeDigits(value)); }

std::string FormatShortest(double value) {
  char text[kShortestTextCapacity];
  return std::string(text, WriteShortest(text, value));
}

}  // namespace Tavix::Host
