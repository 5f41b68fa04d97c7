// The shortest decimal that reads back to a given double: digits and a power of ten, no text.
// Inline, so that the text writer (ShortestText.cpp) makes it part of its own code.
//
//   // 0.3 is 0x3FD3333333333333: fraction 0x3333333333333, biased exponent 0x3FD.
//   const Decimal d = ShortestDecimal(0x3333333333333, 0x3FD);
//   // d.digits * 10^d.exponent is 3 * 10^-1, with the digits' trailing zeros: 3000000000000000e-16
//
// Method (Jeon's Dragonbox, for the nearest-to-even rounding interval; written here from the
// paper's description). A finite double is w = c * 2^q. The reals that read back to it form its
// rounding interval: the halfway points to its neighbours, included where c is even (the
// reader's ties go to the even significand). Scaled by 10^k, with k chosen so that the
// interval's width is between 10^2 and 10^3, the shortest decimal is found among the
// multiples of 10^3 and of 10^2 in the scaled interval:
//
// - The scaled upper end z = (2c + 1) * 2^(q-1) * 10^k comes from one 64 x 128-bit product
//   with phi, 10^k rounded up to 128 bits (ShortestPowersOfTen.h): its upper 64 bits are
//   floor(z), and its next 64 bits are zero exactly where z is an integer. The width's integer
//   part, delta, is phi's upper bits shifted.
// - With r = floor(z) mod 1000, the multiple floor(z) - r of 1000 lies in the interval where
//   r < delta (and on r == 0 only if z itself may be taken); on r == delta, where the lower end
//   x is below it, told by x's parity (one more product, only then). It is then the only such
//   multiple, and the shortest decimal.
// - Otherwise the nearest multiple of 100 to w's scaled value y lies in the interval, and is
//   the shortest: its offset from floor(z) - r follows from r and delta, and only where the
//   distance to it is a whole multiple of 100 (about 1 value in 100) does y's own product
//   decide between it and the one below; an exact tie goes to the even digit.
// - A power of two (c = 2^52, above the lowest normal exponent) has a lower neighbour half as
//   far as the upper one: its interval's ends come from phi's upper bits alone.
//
// The choice of k, delta's range and the exponents where the interval's ends can be integers
// (the thresholds below) are the paper's. The results are checked against std::to_chars on every
// power of two, powers of ten and their neighbours, and a large random sample (NumberTextTest).
#pragma once

#include <cassert>
#include <cstdint>

#include "host/text/ShortestPowersOfTen.h"
#include "host/text/WideMultiply.h"

namespace Tavix::Host {

/// The decimal digits * 10^exponent.
struct Decimal {
  std::uint64_t digits;
  int exponent;
};

/// The layout of a double: 52 fraction bits below 11 bits of biased exponent.
inline constexpr int kDoubleFractionBits = 52;
inline constexpr unsigned kDoubleBiasedExponentMask = 0x7FF;
/// The binary exponent q of w = c * 2^q is the biased exponent less this (for subnormals, 1
/// less it).
inline constexpr int kDoubleExponentOffset = 1075;

/// A normal double's shortest digits, trailing zeros kept (ShortestDecimal), number 15 to 17:
/// the scaled interval's upper end lies between 2^52 * 10^2 and 2^53 * 10^3.
inline constexpr int kFewestNormalShortestDigits = 15;
inline constexpr int kMostShortestDigits = 17;

namespace shortest_detail {

constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kDoubleFractionBits;
constexpr unsigned kLowestNormalBiasedExponent = 1;

/// The scaled interval's width is 10^kKappa to 10^(kKappa + 1): the digits are found among the
/// multiples of kBigDivisor and kSmallDivisor.
constexpr int kKappa = 2;
constexpr std::uint32_t kSmallDivisor = 100;  // 10^kKappa
constexpr std::uint32_t kBigDivisor = 1000;   // 10^(kKappa + 1)
constexpr std::uint64_t kTen = 10;

/// The binary exponents of a power of two whose interval's lower end, scaled, is an integer
/// ((2^54 - 1) * 2^(q-2) * 10^k is one only for these), and the one where its scaled value can
/// lie exactly halfway between two integers.
constexpr int kLowestIntegerLeftEndExponent = 2;
constexpr int kHighestIntegerLeftEndExponent = 3;
constexpr int kShorterIntervalTieExponent = -77;

/// floor(e * log10(2)), floor(e * log10(2) - log10(4/3)) and floor(e * log2(10)) by fixed-point
/// multiplications (the constants are those logarithms times 2^41, 2^41 and 2^38, rounded
/// down), exact for every exponent a double needs (scripts/make-shortest-powers-of-ten.py checks
/// the last for the table's range). The shifts of negative products are arithmetic on every
/// compiler the project supports.
constexpr std::int64_t kLog10Of2Times2To41 = 661971961083;
constexpr std::int64_t kLog10OfThreeQuartersTimes2To41 = -274743187321;
constexpr std::int64_t kLog2Of10Times2To38 = 913124641741;
inline int FloorLog10Pow2(int e) { return static_cast<int>(e * kLog10Of2Times2To41 >> 41); }
inline int FloorLog10ThreeQuartersPow2(int e) {
  return static_cast<int>((e * kLog10Of2Times2To41 + kLog10OfThreeQuartersTimes2To41) >> 41);
}
inline int FloorLog2Pow10(int e) { return static_cast<int>(e * kLog2Of10Times2To38 >> 38); }

inline const ShortestPowerOfTen& PowerOfTen(int k) {
  assert(k >= kShortestLowestPowerOfTen && k <= kShortestHighestPowerOfTen &&
         "a double's scale lies in the table");
  return kShortestPowersOfTen[k - kShortestLowestPowerOfTen];
}

/// u * phi / 2^128: its integer part, and whether the 64 bits after the point are all zero (the
/// product's bits 128..191 and 64..127).
struct ScaledEnd {
  std::uint64_t integer;
  bool fractionZero;
};
inline ScaledEnd ScaleUpper(std::uint64_t u, const ShortestPowerOfTen& phi) {
  const WideProduct high = MultiplyWide(u, phi.upper);
  const std::uint64_t middle = high.lower + MultiplyHigh(u, phi.lower);
  const std::uint64_t integer = high.upper + (middle < high.lower ? 1 : 0);
  return {integer, middle == 0};
}

/// For v = u * phi * 2^(beta - 128): the lowest bit of floor(v), and whether v is an integer as
/// far as the 64 bits after its point tell (the product's bits 64 - beta .. 127 - beta). Only
/// the product's lower 128 bits are needed.
struct ScaledParity {
  bool odd;
  bool integer;
};
inline ScaledParity ScaleParity(std::uint64_t u, const ShortestPowerOfTen& phi, int beta) {
  const WideProduct low = MultiplyWide(u, phi.lower);
  const std::uint64_t high = u * phi.upper + low.upper;
  return {((high >> (64 - beta)) & 1) != 0, ((high << beta) | (low.lower >> (64 - beta))) == 0};
}

/// The interval around c * 2^q (c not a power of two, or the lowest normal exponent) scaled by
/// 10^k: what the choice of its shortest decimal starts from.
struct SymmetricScale {
  std::uint64_t twoC;  // 2c
  const ShortestPowerOfTen* phi;
  int beta;
  int minusK;               // -k
  std::uint32_t delta;      // floor of the scaled width, 10^2 to 10^3
  ScaledEnd z;              // the scaled upper end
  std::uint64_t thousands;  // floor(z) / 1000
  std::uint32_t r;          // floor(z) mod 1000
};

[[gnu::always_inline]] inline SymmetricScale ScaleSymmetric(std::uint64_t c, int q) {
  SymmetricScale scale{};
  scale.twoC = c << 1;
  scale.minusK = FloorLog10Pow2(q) - kKappa;
  scale.phi = &PowerOfTen(-scale.minusK);
  scale.beta = q + FloorLog2Pow10(-scale.minusK);
  scale.delta = static_cast<std::uint32_t>(scale.phi->upper >> (63 - scale.beta));
  scale.z = ScaleUpper((scale.twoC | 1) << scale.beta, *scale.phi);
  scale.thousands = scale.z.integer / kBigDivisor;
  scale.r = static_cast<std::uint32_t>(scale.z.integer - scale.thousands * kBigDivisor);
  return scale;
}

/// The shortest decimal of c * 2^q's scaled interval, every case taken as it comes. It scales
/// the interval again itself: passing the scale would make its caller keep it in memory.
[[gnu::noinline]] inline Decimal ChooseSymmetric(std::uint64_t c, int q) {
  const SymmetricScale scale = ScaleSymmetric(c, q);
  const bool endsIncluded = (scale.twoC & 2) == 0;
  std::uint64_t digits = scale.thousands;
  std::uint32_t r = scale.r;
  if (r < scale.delta) {
    // floor(z) - r is inside but for z itself when excluded.
    if (r != 0 || !scale.z.fractionZero || endsIncluded) {
      return {digits, scale.minusK + kKappa + 1};
    }
    --digits;
    r = kBigDivisor;
  } else if (r == scale.delta) {
    // floor(z) - r (even) is inside where floor(x) is odd, so below it, or where x is it and
    // included.
    const ScaledParity x = ScaleParity(scale.twoC - 1, *scale.phi, scale.beta);
    if (x.odd || (x.integer && endsIncluded)) return {digits, scale.minusK + kKappa + 1};
  }

  // The nearest multiple of 100 to y = z - delta / 2: its distance above floor(z) - r, plus a
  // half of 100 so that dividing rounds.
  digits *= kTen;
  std::uint32_t distance = r - scale.delta / 2 + kSmallDivisor / 2;
  const bool approximateYOdd = ((distance ^ (kSmallDivisor / 2)) & 1) != 0;
  const bool onMultiple = distance % kSmallDivisor == 0;
  distance /= kSmallDivisor;
  digits += distance;
  if (onMultiple) {
    // Rounding lands on the boundary: y's exact parity tells whether it was below it.
    const ScaledParity y = ScaleParity(scale.twoC, *scale.phi, scale.beta);
    if (y.odd != approximateYOdd) {
      --digits;
    } else if (y.integer && (digits & 1) != 0) {
      --digits;  // exactly halfway: the even digit
    }
  }
  return {digits, scale.minusK + kKappa};
}

/// ChooseSymmetric without its branches where no case needs more than r and delta: whether a
/// multiple of 1000 is inside (r < delta) depends on the value, and a mispredicted branch
/// there would cost the whole computation before it. The rest (about 1 value in 100: r ==
/// delta, z an integer, the nearest multiple of 100 on its boundary) goes to ChooseSymmetric.
[[gnu::always_inline]] inline Decimal SymmetricInterval(std::uint64_t c, int q) {
  const SymmetricScale scale = ScaleSymmetric(c, q);
  const bool thousandInside = scale.r < scale.delta;
  // As ChooseSymmetric's nearest multiple of 100 (unsigned arithmetic: where r < delta the
  // distance may wrap, and is not used).
  const std::uint32_t distance = scale.r - scale.delta / 2 + kSmallDivisor / 2;
  const std::uint32_t hundreds = distance / kSmallDivisor;
  const bool onMultiple = distance == hundreds * kSmallDivisor;
  if (scale.r == scale.delta || (scale.r == 0 && scale.z.fractionZero) ||
      (!thousandInside && onMultiple)) {
    return ChooseSymmetric(c, q);
  }
  // Selected by a mask, which compilers keep free of branches.
  const std::uint64_t nearestHundred = scale.thousands * kTen + hundreds;
  const std::uint64_t thousandMask = std::uint64_t{0} - static_cast<std::uint64_t>(thousandInside);
  return {nearestHundred ^ ((nearestHundred ^ scale.thousands) & thousandMask),
          scale.minusK + kKappa + static_cast<int>(thousandInside)};
}

/// The interval around 2^52 * 2^q, whose lower neighbour is half as far as the upper one: 1 value
/// in 2^52, kept out of the common path.
[[gnu::noinline]] inline Decimal ShorterInterval(int q) {
  const int minusK = FloorLog10ThreeQuartersPow2(q);
  const ShortestPowerOfTen& phi = PowerOfTen(-minusK);
  const int beta = q + FloorLog2Pow10(-minusK);
  // The ends (2^52 - 1/4) * 2^q * 10^k and (2^52 + 1/2) * 2^q * 10^k, and the value, from
  // phi's upper bits: phi * 2^(beta - 128) is 2^q * 10^k.
  constexpr int kEndShift = 64 - kDoubleFractionBits - 1;
  std::uint64_t left = (phi.upper - (phi.upper >> (kDoubleFractionBits + 2))) >> (kEndShift - beta);
  const std::uint64_t right =
      (phi.upper + (phi.upper >> (kDoubleFractionBits + 1))) >> (kEndShift - beta);
  // Both ends are included (2^52 is even); the lower one counts only where it is an integer.
  if (q < kLowestIntegerLeftEndExponent || q > kHighestIntegerLeftEndExponent) ++left;

  std::uint64_t digits = right / kTen;
  if (digits * kTen >= left) return {digits, minusK + 1};

  // The value rounded half up, and on the exact tie to even.
  digits = ((phi.upper >> (kEndShift - 1 - beta)) + 1) / 2;
  if (q == kShorterIntervalTieExponent && (digits & 1) != 0) {
    --digits;
  } else if (digits < left) {
    ++digits;
  }
  return {digits, minusK};
}

}  // namespace shortest_detail

/// For the finite, nonzero double of these binary fields (the sign is not one of them): among
/// the decimals that read back to it (round to nearest, ties to even), those of fewest digits,
/// and of these the nearest to it, on a tie the one with an even last digit; std::to_chars's
/// shortest digits. `digits` has at most kMostShortestDigits digits, from
/// kFewestNormalShortestDigits on for a normal double, and may end in zeros. Zeros, infinities
/// and NaNs (biased exponent 0 with fraction 0, or 0x7FF) are outside its domain.
[[gnu::always_inline]] inline Decimal ShortestDecimal(std::uint64_t fraction,
                                                      unsigned biasedExponent) {
  using namespace shortest_detail;
  assert(biasedExponent < kDoubleBiasedExponentMask && (fraction != 0 || biasedExponent != 0) &&
         "a finite, nonzero double");
  if (biasedExponent == 0) return SymmetricInterval(fraction, 1 - kDoubleExponentOffset);
  const int q = static_cast<int>(biasedExponent) - kDoubleExponentOffset;
  if (fraction == 0 && biasedExponent != kLowestNormalBiasedExponent) return ShorterInterval(q);
  return SymmetricInterval(kHiddenBit | fraction, q);
}

}  // namespace Tavix::Host
