// Two-lane double arithmetic (SSE2) for the vector conversions, where the processor has it:
// TAVIX_TWO_LANE_DOUBLES is 1 on x86-64 (where SSE2 is always there, also for Windows builds) and
// on x86 built with SSE2, else 0, and the conversions take their scalar loops alone.
//
//   #if TAVIX_TWO_LANE_DOUBLES
//   TwoLane::AppendConverted(in, result, convertPair, convertOne);
//   #else
//   for (const double value : in) result.push_back(convertOne(value));
//   #endif
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TAVIX_TWO_LANE_DOUBLES 1
#else
#define TAVIX_TWO_LANE_DOUBLES 0
#endif

#if TAVIX_TWO_LANE_DOUBLES
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace Tavix::CCO::Transformation::TwoLane {

/// All ones in the lanes whose value is finite (neither infinite nor NaN).
inline __m128d IsFinite(__m128d value) {
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), value);
  return _mm_cmplt_pd(magnitude, _mm_set1_pd(std::numeric_limits<double>::infinity()));
}

/// `ifSet` in the lanes where `mask` is all ones, `otherwise` in those where it is all zeros.
inline __m128d Select(__m128d mask, __m128d ifSet, __m128d otherwise) {
  return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, otherwise));
}

/// Appends the conversion of every value of `in` to `result`, in order: two values at a time by
/// convertPair(values, mapped), which gives both results and sets `mapped` to all ones in each
/// lane it converted; a lane it did not, and an odd last value, by convertOne(value), the scalar
/// conversion (which may throw, lane 0 before lane 1). The results go through a small buffer on
/// the stack, appended a block at a time, so that the loop keeps its output position in a
/// register rather than in the vector.
template <class ConvertPair, class ConvertOne>
void AppendConverted(const std::vector<double>& in, std::vector<double>& result,
                     ConvertPair&& convertPair, ConvertOne&& convertOne) {
  constexpr std::size_t kBlock = 256;
  constexpr int kBothMapped = 3;
  alignas(16) double block[kBlock];
  const std::size_t count = in.size();
  const std::size_t pairedEnd = count - count % 2;
  std::size_t i = 0;
  while (i < pairedEnd) {
    const std::size_t blockEnd = i + std::min(kBlock, pairedEnd - i);
    std::size_t k = 0;
    for (; i < blockEnd; i += 2, k += 2) {
      __m128d mapped;
      _mm_store_pd(&block[k], convertPair(_mm_loadu_pd(&in[i]), mapped));
      const int mappedMask = _mm_movemask_pd(mapped);
      if (mappedMask != kBothMapped) {
        if ((mappedMask & 1) == 0) block[k] = convertOne(in[i]);
        if ((mappedMask & 2) == 0) block[k + 1] = convertOne(in[i + 1]);
      }
    }
    result.insert(result.end(), block, block + k);
  }
  for (; i < count; ++i) result.push_back(convertOne(in[i]));
}

/// AppendConverted four values at a time, for conversions whose steps within a pair depend on each
/// other (an iteration), so that two pairs in flight hide each other's latency:
/// convertTwoPairs(first, second, mappedFirst, mappedSecond, resultSecond) gives the results of
/// both pairs (the first's returned, the second's in resultSecond) and sets each mask as
/// convertPair does. A last pair is converted with itself as the second; an odd last value, and
/// every lane not converted, by convertOne, in the order of the values.
template <class ConvertTwoPairs, class ConvertOne>
void AppendConvertedTwoPairsAtATime(const std::vector<double>& in, std::vector<double>& result,
                                    ConvertTwoPairs&& convertTwoPairs, ConvertOne&& convertOne) {
  constexpr std::size_t kBlock = 256;  // a multiple of 4, so that only the last block has a pair
  constexpr int kBothMapped = 3;
  alignas(16) double block[kBlock];
  const auto store = [&](std::size_t k, std::size_t at, __m128d values, __m128d mapped) {
    _mm_store_pd(&block[k], values);
    const int mappedMask = _mm_movemask_pd(mapped);
    if (mappedMask != kBothMapped) {
      if ((mappedMask & 1) == 0) block[k] = convertOne(in[at]);
      if ((mappedMask & 2) == 0) block[k + 1] = convertOne(in[at + 1]);
    }
  };
  const std::size_t count = in.size();
  const std::size_t pairedEnd = count - count % 2;
  std::size_t i = 0;
  while (i < pairedEnd) {
    const std::size_t blockEnd = i + std::min(kBlock, pairedEnd - i);
    std::size_t k = 0;
    for (; i + 4 <= blockEnd; i += 4, k += 4) {
      __m128d mappedFirst;
      __m128d mappedSecond;
      __m128d second;
      const __m128d first = convertTwoPairs(_mm_loadu_pd(&in[i]), _mm_loadu_pd(&in[i + 2]),
                                            mappedFirst, mappedSecond, second);
      store(k, i, first, mappedFirst);
      store(k + 2, i + 2, second, mappedSecond);
    }
    if (i < blockEnd) {
      __m128d mappedFirst;
      __m128d mappedSecond;
      __m128d second;
      const __m128d pair = _mm_loadu_pd(&in[i]);
      const __m128d first = convertTwoPairs(pair, pair, mappedFirst, mappedSecond, second);
      store(k, i, first, mappedFirst);
      i += 2;
      k += 2;
    }
    result.insert(result.end(), block, block + k);
  }
  for (; i < count; ++i) result.push_back(convertOne(in[i]));
}

}  // namespace Tavix::CCO::Transformation::TwoLane

#endif
