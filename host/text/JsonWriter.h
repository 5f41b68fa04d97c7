// JsonWriter: JSON text written as it goes, in the layout of an indented dump.
//
//   BufferedOutput output(std::cout);
//   JsonWriter json(output);
//   json.Open('{');
//   json.Field("masses");
//   json.Open('[');
//   json.Element();
//   json.Number(118.08625505);
//   json.Close(']');
//   json.Close('}');   // {\n  "masses": [\n    118.08625505\n  ]\n}
//   output.Flush();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/text/BufferedOutput.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {

/// What Number writes for values JSON has no number for: these strings, the spellings that
/// JavaScript's Number() and Python's float() read back as the same values.
inline constexpr std::string_view kJsonPlusInfinity = "Infinity";
inline constexpr std::string_view kJsonMinusInfinity = "-Infinity";
inline constexpr std::string_view kJsonNotANumber = "NaN";

/// Writes one JSON value into a BufferedOutput without building it in memory first (a million
/// points would be a million small maps). Open an object or array, put Field(key) or Element()
/// before each of its values, then Close it. Each value is on a line of its own, indented by two
/// spaces per level; an empty object or array is "{}" or "[]". Misuse (a Field in an array,
/// unbalanced Close) writes malformed text; debug builds assert on too deep a nesting.
class JsonWriter {
 public:
  explicit JsonWriter(BufferedOutput& output) : m_output(&output) {}

  void Open(char bracket);   // '{' or '['
  void Close(char bracket);  // '}' or ']'
  /// Before each value of an array.
  void Element();
  /// Before each value of an object: the key, escaped as String escapes it. Returns the writer,
  /// for the value: json.Field("model").String("tof2").
  JsonWriter& Field(std::string_view key);

  /// The shortest text that reads back to exactly `value` (WriteShortest, the text of
  /// std::to_chars): "100", "0.1", "1e-05", "-0". A NaN or an infinity is the string
  /// kJsonNotANumber, kJsonPlusInfinity or kJsonMinusInfinity.
  void Number(double value);
  /// What Number writes, at `out` with room for kNumberRoom bytes (some past the text may be
  /// overwritten); returns the text's end. For writers of a fixed layout around the numbers.
  static char* PutNumber(char* out, double value);
  /// PutNumber for digits made before (ShortestDigitsOf): a writer of several numbers makes
  /// all their digits first, so that those computations overlap.
  static char* PutNumber(char* out, const ShortestDigits& digits);
  static constexpr std::size_t kNumberRoom = kShortestTextCapacity;
  void Unsigned(std::uint64_t value);
  void Boolean(bool value);
  /// JSON's null: a value that does not exist.
  void Null();
  /// An array of `values`, each as Number or String writes it.
  void NumberArray(const std::vector<double>& values);
  void StringArray(const std::vector<std::string>& values);
  /// `text` as a JSON string: '"' and '\\' escaped, control characters as \b, \f, \n, \r, \t or
  /// \u00xx, UTF-8 kept as it is; every byte sequence that is not well-formed UTF-8 (a stray
  /// byte, a truncated or overlong sequence, a surrogate) becomes one U+FFFD for each maximal
  /// ill-formed part, so that the output is valid UTF-8 whatever `text` holds.
  void String(std::string_view text);

  /// A writer into `piece` that goes on inside this writer's innermost open container, as if
  /// values had been written in it before (`valuesBefore`) or not: parts of one long array can
  /// be formatted apart (on other threads) and appended after this writer's text in order.
  /// Call NoteValuesWritten on this writer when any were.
  JsonWriter Continuation(BufferedOutput& piece, bool valuesBefore) const;
  void NoteValuesWritten() { m_hasValues[m_depth] = true; }

  /// Deepest nesting a writer takes.
  static constexpr std::size_t kMaxDepth = 8;

 private:
  /// A comma if asked, a line end, and the indentation of `depth`.
  void NewLine(bool comma, std::size_t depth);

  BufferedOutput* m_output;
  std::size_t m_depth = 0;
  std::array<bool, kMaxDepth + 1> m_hasValues{};  // by depth: the open container has values
};

}  // namespace Tavix::Host
