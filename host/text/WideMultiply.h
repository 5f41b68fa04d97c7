// The 128-bit product of two 64-bit integers, for the number readers and writers.
//
//   const WideProduct p = MultiplyWide(a, b);  // a * b == p.upper * 2^64 + p.lower
#pragma once

#include <cstdint>

namespace Tavix::Host {

/// A 128-bit unsigned integer as its two 64-bit halves.
struct WideProduct {
  std::uint64_t upper;
  std::uint64_t lower;
};

/// a * b in full from four 32-bit products: for compilers without a 128-bit integer type.
inline WideProduct MultiplyWideByHalves(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kLow32 = 0xFFFFFFFF;
  const std::uint64_t aLow = a & kLow32, aHigh = a >> 32, bLow = b & kLow32, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh, highLow = aHigh * bLow;
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kLow32) + (highLow & kLow32);
  return {aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & kLow32)};
}

/// a * b in full. g++ and clang++ (MinGW's too) have a 128-bit integer type, one instruction on
/// 64-bit processors; other compilers take MultiplyWideByHalves.
inline WideProduct MultiplyWide(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  // __extension__: the 128-bit type is outside ISO C++.
  __extension__ using Product = unsigned __int128;
  const Product product = static_cast<Product>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  return MultiplyWideByHalves(a, b);
#endif
}

/// The upper 64 bits of a * b.
inline std::uint64_t MultiplyHigh(std::uint64_t a, std::uint64_t b) {
  return MultiplyWide(a, b).upper;
}

}  // namespace Tavix::Host
