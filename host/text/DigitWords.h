// Decimal digits made several at a time: pairs from a table, eight in the lanes of a 64-bit
// word, sixteen in a vector register. Shared by the number writers of NumberText.cpp and
// ShortestText.cpp.
//
//   char text[8];
//   const std::uint64_t word = EightDigitLanes(12345678) + kAsciiZeros;  // "12345678"
//   std::memcpy(text, &word, sizeof word);
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define TAVIX_DIGIT_VECTORS 1
#else
#define TAVIX_DIGIT_VECTORS 0
#endif

namespace Tavix::Host {

/// The texts of 00 to 99, back to back: digits are written two at a time from this table, so a
/// number of n digits takes n/2 divisions by the constant 100 (which compilers turn into a
/// multiplication) instead of one division per digit.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
inline constexpr std::uint64_t kPairBase = 100;
inline constexpr std::uint64_t kDigitBase = 10;
inline constexpr std::uint64_t kHundredMillion = 100000000;
/// The digit '0' in every byte of a word.
inline constexpr std::uint64_t kAsciiZeros = 0x3030303030303030ULL;

/// 10^0 ... 10^17.
inline constexpr std::uint64_t kIntegerPowersOf10To17[] = {1ULL,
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
                                                           1000000000000000ULL,
                                                           10000000000000000ULL,
                                                           100000000000000000ULL};

/// Writes the last two digits of `value` before `end`; returns value / 100.
inline std::uint64_t PutLastPair(char*& end, std::uint64_t value) {
  const std::uint64_t rest = value / kPairBase;
  const std::size_t pair = static_cast<std::size_t>(value - rest * kPairBase) * 2;
  end -= 2;
  end[0] = kDigitPairs[pair];
  end[1] = kDigitPairs[pair + 1];
  return rest;
}

/// Writes exactly `digits` digits of `value` (< 10^digits), leading zeros included, so that
/// they end before `end`; returns where they start.
inline char* PutDigitsBefore(char* end, std::uint64_t value, int digits) {
  for (; digits >= 2; digits -= 2) value = PutLastPair(end, value);
  if (digits == 1) *--end = static_cast<char>('0' + value);
  return end;
}

/// Writes the digits of `value`, at least one, so that they end before `end`; returns where they
/// start.
inline char* PutIntegerBefore(char* end, std::uint64_t value) {
  while (value >= kPairBase) value = PutLastPair(end, value);
  if (value >= kDigitBase) {
    PutLastPair(end, value);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

/// The 8 decimal digits of `value` (< 10^8) as bytes 0..9, the first digit in the lowest byte:
/// the value is split into halves of 4 digits, those into pairs, the pairs into digits, each
/// split done in all lanes at once by a multiplication by a rounded-up reciprocal (2^40 / 10^4,
/// 2^20 / 100, 2^10 / 10), exact for the lanes' ranges (tested for every value).
[[gnu::always_inline]] inline std::uint64_t EightDigitLanes(std::uint32_t value) {
  constexpr std::uint64_t kTenThousand = 10000;
  constexpr std::uint64_t kByTenThousand = 109951163;  // ceil(2^40 / 10^4)
  constexpr std::uint64_t kByHundred = 10486;          // ceil(2^20 / 100)
  constexpr std::uint64_t kByTen = 103;                // ceil(2^10 / 10)
  constexpr std::uint64_t kHundred = 100;
  const std::uint64_t high = (value * kByTenThousand) >> 40;
  std::uint64_t lanes = high | ((value - high * kTenThousand) << 32);  // 2 lanes of 4 digits
  std::uint64_t upper = ((lanes * kByHundred) >> 20) & 0x0000007F0000007FULL;
  lanes = upper | ((lanes - upper * kHundred) << 16);  // 4 lanes of 2 digits
  upper = ((lanes * kByTen) >> 10) & 0x000F000F000F000FULL;
  return upper | ((lanes - upper * kDigitBase) << 8);  // 8 lanes of 1 digit
}

/// The text of two 8-digit values, leading zeros included: the first's digits, then the
/// second's, as two words of digit characters (the first digit in the lowest byte), and how
/// far the digits go up to the last one that is not zero (0 if all sixteen are).
struct SixteenDigits {
  std::uint64_t first8;
  std::uint64_t last8;
  int significant;
};

/// SixteenDigits by EightDigitLanes, two words.
[[gnu::always_inline]] inline SixteenDigits SixteenDigitsByWords(std::uint32_t first,
                                                                 std::uint32_t second) {
  const std::uint64_t firstLanes = EightDigitLanes(first);
  const std::uint64_t secondLanes = EightDigitLanes(second);
  // The trailing zeros are the high zero bytes of the lanes (the last digit is the highest).
  int significant = 0;
  if (secondLanes != 0) {
    significant = 16 - __builtin_clzll(secondLanes) / 8;
  } else if (firstLanes != 0) {
    significant = 8 - __builtin_clzll(firstLanes) / 8;
  }
  return {firstLanes + kAsciiZeros, secondLanes + kAsciiZeros, significant};
}

#if TAVIX_DIGIT_VECTORS
/// SixteenDigits in the 16-bit lanes of vector registers (SSE2, on every x86-64 processor):
/// each value split into 4-digit halves by a multiplication by ceil(2^45 / 10^4) (exact below
/// 2^32), each half spread over four lanes, which take its first 1, 2, 3 and 4 digits as one
/// value by two multiplications, keeping the high halves (by 8389 / 2^23, 5243 / 2^19,
/// 13108 / 2^17 and 1, the input multiplied by 4 first so that the first product keeps enough
/// bits; exact below 10^4); each lane less ten times the lane before is its digit. The lanes
/// are packed into bytes, and the zero digits found by one comparison for all sixteen.
[[gnu::always_inline]] inline SixteenDigits SixteenDigitsByVector(std::uint32_t first,
                                                                  std::uint32_t second) {
  constexpr long long kByTenThousand = 3518437209;  // ceil(2^45 / 10^4)
  constexpr int kByTenThousandShift = 45;
  constexpr long long kTenThousand = 10000;
  // Per group of four lanes, the first multipliers and the second (powers of two); the last
  // lane's are 2^15 and 2^15 (0x8000, -32768 as a signed constant): 4n * 2^15 / 2^16 * 2^15 /
  // 2^16 is n.
  const __m128i kFirstMultipliers =
      _mm_set_epi16(-32768, 13108, 5243, 8389, -32768, 13108, 5243, 8389);
  const __m128i kSecondMultipliers =
      _mm_set_epi16(-32768, 8192, 2048, 128, -32768, 8192, 2048, 128);
  const __m128i values = _mm_set_epi64x(second, first);  // in the 64-bit lanes 0 and 1
  const __m128i highHalves =
      _mm_srli_epi64(_mm_mul_epu32(values, _mm_set1_epi64x(kByTenThousand)), kByTenThousandShift);
  const __m128i lowHalves =
      _mm_sub_epi64(values, _mm_mul_epu32(highHalves, _mm_set1_epi64x(kTenThousand)));
  // 32-bit lanes: first's high half, first's low half, second's high half, second's low half,
  // each times 4.
  const __m128i halves = _mm_slli_epi32(_mm_or_si128(highHalves, _mm_slli_epi64(lowHalves, 32)), 2);
  const auto digitsOf = [&](__m128i spread) {
    const __m128i leading =
        _mm_mulhi_epu16(_mm_mulhi_epu16(spread, kFirstMultipliers), kSecondMultipliers);
    return _mm_sub_epi16(leading, _mm_slli_epi64(_mm_mullo_epi16(leading, _mm_set1_epi16(10)), 16));
  };
  constexpr int kSpreadFirstLane = 0x00;  // _MM_SHUFFLE(0, 0, 0, 0): the 16-bit lane 0 four times
  constexpr int kSpreadThirdLane = 0xAA;  // _MM_SHUFFLE(2, 2, 2, 2)
  const __m128i highDigits = digitsOf(
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves, kSpreadFirstLane), kSpreadFirstLane));
  const __m128i lowDigits = digitsOf(
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves, kSpreadThirdLane), kSpreadThirdLane));
  // Packed: first's high, second's high, first's low, second's low; reordered into the digits'
  // order by their 32-bit lanes 0, 2, 1, 3.
  constexpr int kInOrder = 0xD8;  // _MM_SHUFFLE(3, 1, 2, 0)
  const __m128i digits = _mm_shuffle_epi32(_mm_packus_epi16(highDigits, lowDigits), kInOrder);
  const auto zeros =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_setzero_si128())));
  const unsigned nonZeros = zeros ^ 0xFFFFU;
  const __m128i text = _mm_add_epi8(digits, _mm_set1_epi8('0'));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(text)),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(text, text))),
          nonZeros == 0 ? 0 : 32 - __builtin_clz(nonZeros)};
}
#endif

/// SixteenDigits, by vectors where the processor has them.
[[gnu::always_inline]] inline SixteenDigits SixteenDigitText(std::uint32_t first,
                                                             std::uint32_t second) {
#if TAVIX_DIGIT_VECTORS
  return SixteenDigitsByVector(first, second);
#else
  return SixteenDigitsByWords(first, second);
#endif
}

}  // namespace Tavix::Host
