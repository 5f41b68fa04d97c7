// UlpAbove: the distance from a value to the next larger double, scalar and two lanes at a time,
// the step size against which Newton's method of the time-of-flight law judges convergence.
//
//   const double spacing = UlpAbove(1.0);  // 2^-52
#pragma once

#include <cstdint>
#include <cstring>

#include "TwoLaneDoubles.h"

namespace Tavix::CCO::Transformation {

/// The next larger double after x ≥ 0 less x: for a finite x ≥ 0 (−0 included) the double whose
/// bits follow those of |x|, less x, which is std::nextafter(x, ∞) − x without a library call
/// (zero gives the smallest subnormal, the largest double infinity); infinity and NaN give NaN.
inline double UlpAbove(double x) {
  constexpr std::uint64_t kMagnitudeBits = 0x7fffffffffffffffULL;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  bits = (bits & kMagnitudeBits) + 1;
  double next = 0.0;
  std::memcpy(&next, &bits, sizeof next);
  return next - x;
}

#if TAVIX_TWO_LANE_DOUBLES
namespace TwoLane {

/// UlpAbove of each lane.
inline __m128d UlpAbove(__m128d x) {
  const __m128i magnitude = _mm_castpd_si128(_mm_andnot_pd(_mm_set1_pd(-0.0), x));
  const __m128i next = _mm_add_epi64(magnitude, _mm_set1_epi64x(1));
  return _mm_sub_pd(_mm_castsi128_pd(next), x);
}

}  // namespace TwoLane
#endif

}  // namespace Tavix::CCO::Transformation
