// The shortest text that reads back to exactly a given double, as std::to_chars writes it.
//
//   char text[kShortestTextCapacity];
//   const std::string_view written(text, WriteShortest(text, 0.1) - text);  // "0.1"
//
// A writer of several numbers in a row makes their digits first and places them after:
//
//   const ShortestDigits a = ShortestDigitsOf(x), b = ShortestDigitsOf(y);
//   out = PlaceShortest(out, a);
//   *out++ = ',';
//   out = PlaceShortest(out, b);
//
// Making the digits is a long chain of dependent multiplications, and placing them depends on
// where the text before ends; made first, the chains of several numbers run side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tavix::Host {

/// The room WriteShortest and PlaceShortest need: the text is at most 24 characters
/// ("-2.2250738585072014e-308"), but its digits are placed by copies of fixed size, which may
/// write past the text's end.
inline constexpr std::size_t kShortestTextCapacity = 48;

/// The digits of a double's shortest text, before they are placed.
struct ShortestDigits {
  std::uint64_t second8;  // digits 2 to 9 as characters, the first in the lowest byte
  std::uint64_t third8;   // digits 10 to 17
  double value;           // the value, for the forms left to std::to_chars
  int point;              // the value's magnitude is 0.d1 d2 ... d17 * 10^point
  int length;             // the digits up to the last that is not zero (1 to 17)
  char first;             // digit 1 as a character
  bool negative;
  bool ownText;  // zeros, infinities and NaNs: std::to_chars's text, not these digits
};

/// The shortest decimal of `value` (the fewest digits that read back to it; of those, the
/// nearest; on a tie, the one with an even last digit), as digit characters.
ShortestDigits ShortestDigitsOf(double value);

/// Writes the text of `digits` at `out`, which has room for kShortestTextCapacity characters,
/// and returns its end: the text of std::to_chars(out, end, value), byte for byte ("100",
/// "0.1", "1e-05", "-0", "inf", "nan"). The bytes after the end, up to the room's, are left
/// undefined.
char* PlaceShortest(char* out, const ShortestDigits& digits);

/// PlaceShortest(out, ShortestDigitsOf(value)), in a fraction of std::to_chars's time.
char* WriteShortest(char* out, double value);

/// The shortest text that reads back to exactly `value` (WriteShortest's).
std::string FormatShortest(double value);

}  // namespace Tavix::Host
