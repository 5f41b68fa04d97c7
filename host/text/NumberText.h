// Locale-independent reading and writing of numbers, and quoting of user text in messages.
//
//   double value = 0.0;
//   if (ParseFiniteDouble(" 118.0862 ", value) == NumberStatus::kOk) { ... }
//   std::string text = FormatFixed(value, 4);  // "118.0862"
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/text/ShortestText.h"

namespace Tavix::Host {

/// What reading one number found.
enum class NumberStatus {
  kOk,
  kNotANumber,  // empty, or anything but a complete decimal floating-point number
  kOutOfRange,  // beyond the range of double (overflow or underflow to zero)
  kNotFinite,   // "inf", "nan" and their spellings
};

/// Reads a whole field as a finite double with std::from_chars (never the locale), so "1,5" is
/// no number anywhere. Surrounding spaces and tabs and one leading '+' are accepted. `value` is
/// written only on kOk.
NumberStatus ParseFiniteDouble(std::string_view text, double& value);

/// std::from_chars(first, last, value, std::chars_format::general), its result and value
/// exactly, for the plain decimal forms ("-118.0862", "1.5e-7", up to 19 significant digits)
/// in a fraction of its time; every other text is from_chars's own.
std::from_chars_result ParseDouble(const char* first, const char* last, double& value);

/// A short phrase for a failed status ("is not a number", ...), to follow the quoted text.
std::string DescribeNumberProblem(NumberStatus status);

/// `text` without leading and trailing spaces and tabs.
std::string_view TrimSpaces(std::string_view text);

/// From this magnitude on, FormatFixed writes scientific notation: the fixed form would be long
/// and falsely precise.
inline constexpr double kLargestFixedMagnitude = 1e15;

/// `value` with exactly `decimals` digits after the point; magnitudes from
/// kLargestFixedMagnitude on switch to scientific notation so that the text stays short. A
/// value that is not finite is written as NonFiniteText gives it.
std::string FormatFixed(double value, int decimals);

/// What the fixed form writes for an infinity or a NaN: a word in parentheses, which neither a
/// reader nor a number parser (strtod, from_chars) mistakes for a number, as "inf" would be.
inline constexpr std::string_view kPlusInfinityText = "(+inf)";
inline constexpr std::string_view kMinusInfinityText = "(-inf)";
inline constexpr std::string_view kNotANumberText = "(nan)";  // whatever the NaN's sign

/// The marker above for `value`, which must not be finite.
std::string_view NonFiniteText(double value);

/// Room for any text of the Format functions here: the longest, the fixed form, has at most 15
/// integer digits, a sign, a point and the most decimals FormatFixed writes (40).
inline constexpr std::size_t kNumberTextCapacity = 128;
using NumberTextBuffer = std::array<char, kNumberTextCapacity>;

/// The text of FormatFixed, written into `buffer` without allocating; valid while `buffer` is.
std::string_view FormatFixedInto(NumberTextBuffer& buffer, double value, int decimals);

/// Writes FormatFixedInto's text so that it ends right before `end`, and returns where it
/// starts; nothing but the text is written (at most kNumberTextCapacity bytes before `end`).
/// For a table cell written where it stays.
char* PutFixedBefore(char* end, double value, int decimals);

/// Writes the 8 decimal digits of `value` (< 10^8), leading zeros included, at `out` with one
/// 8-byte store, and returns out + 8: the fixed decimals of a number already scaled and rounded.
char* PutEightDigits(char* out, std::uint32_t value);

/// `value` in scientific notation with `significantDigits` digits.
std::string FormatScientific(double value, int significantDigits);

/// The shortest digits that read back to exactly `value`, in positional notation as a person
/// writes such a number ("100000", "0.00012", not "1e+05"), for magnitudes from
/// kSmallestPositional up to kLargestPositional; others as FormatShortest writes them.
std::string FormatPositional(double value);
inline constexpr double kSmallestPositional = 1e-6;
inline constexpr double kLargestPositional = 1e21;

/// `text` in single quotes for a one-line message: control and non-ASCII bytes as \xNN, and
/// anything past a few dozen characters cut off with "...".
std::string QuoteForMessage(std::string_view text);

}  // namespace Tavix::Host
