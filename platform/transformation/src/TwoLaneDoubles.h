// Two-lane double arithmetic (SSE2) for the vector conversions, where the processor has it:
// TAVIX_TWO_LANE_DOUBLES is 1 on x86-64 (where SSE2 is always there, also for Windows builds) and
// on x86 built with SSE2, else 0, and the conversions take their scalar loops alone.
//
//   #if TAVIX_TWO_LANE_DOUBLES
//   AppendPair(result, values, _mm_movemask_pd(mapped), convertOne);
//   #endif
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TAVIX_TWO_LANE_DOUBLES 1
#else
#define TAVIX_TWO_LANE_DOUBLES 0
#endif

#if TAVIX_TWO_LANE_DOUBLES
#include <emmintrin.h>

#include <cstddef>
#include <limits>
#include <vector>

namespace Tavix::CCO::Transformation::TwoLane {

/// All ones in the lanes whose value is finite (neither infinite nor NaN).
inline __m128d IsFinite(__m128d value) {
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), value);
  return _mm_cmplt_pd(magnitude, _mm_set1_pd(std::numeric_limits<double>::infinity()));
}

/// Appends both lanes of `values` when both are mapped (mask 3 from _mm_movemask_pd); otherwise
/// lane 0 and then lane 1 each as computed if mapped, else as convertOne(lane) gives it (the
/// scalar conversion, which may throw).
template <class ConvertOne>
void AppendPair(std::vector<double>& result, __m128d values, int mappedMask,
                ConvertOne&& convertOne) {
  constexpr int kBothMapped = 3;
  const double low = _mm_cvtsd_f64(values);
  const double high = _mm_cvtsd_f64(_mm_unpackhi_pd(values, values));
  if (mappedMask == kBothMapped) {
    result.push_back(low);
    result.push_back(high);
    return;
  }
  result.push_back((mappedMask & 1) != 0 ? low : convertOne(std::size_t{0}));
  result.push_back((mappedMask & 2) != 0 ? high : convertOne(std::size_t{1}));
}

}  // namespace Tavix::CCO::Transformation::TwoLane

#endif
