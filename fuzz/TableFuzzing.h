// What the fuzz targets of the host's input tables share: reading one input whole and in small
// reads, and the checks every outcome must pass (a one-line message naming the file and a line
// of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/HostTestSupport.h"
#include "host/io/ByteSource.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Fuzzing {

inline const std::string kSourceName = "fuzz.csv";

[[noreturn]] inline void Fail(const std::string& what, std::string_view text) {
  std::fprintf(stderr, "table file (%zu bytes): %s\n", text.size(), what.c_str());
  std::abort();
}

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

/// Lines of `text` as the line reader counts them: "\n", "\r\n" and a lone "\r" end one, and
/// the text after the last line end is one more.
inline std::size_t LineCount(std::string_view text) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++lines;
    }
  }
  return lines;
}

inline void CheckMessage(const std::string& message, std::string_view text) {
  if (message.find('\n') != std::string::npos) Fail("a message of several lines", text);
  if (message.rfind(kSourceName + ":", 0) != 0) Fail("a message without the file name", text);
  // "<file>:<line>: ..." names a line of the input; "<file>: ..." the file as a whole.
  const std::string rest = message.substr(kSourceName.size() + 1);
  if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
    const unsigned long line = std::strtoul(rest.c_str(), nullptr, 10);
    if (line < 1 || line > LineCount(text)) Fail("a message naming a line not in the file", text);
  }
}

/// What reading a table gave: its rows, or the message of its DataError.
template <class Rows>
struct Outcome {
  Rows rows;
  std::string message;  // empty when the rows were read
};

/// Reads `text` with `read(source, name)` from a source that gives it in reads of `chunkSize`.
template <class Rows, class Read>
Outcome<Rows> ReadInChunks(std::string_view text, std::size_t chunkSize, Read&& read) {
  Testing::ChunkedSource source(text, chunkSize);
  Outcome<Rows> outcome;
  try {
    outcome.rows = read(source, kSourceName);
  } catch (const DataError& error) {
    outcome.message = error.what();
  }
  return outcome;
}

/// Reads `text` whole and in small reads (their size drawn from the text, so that the ends of
/// reads fall everywhere over the corpus); both must give the same outcome, rows compared with
/// `sameRows`. Checks a message; returns the outcome.
template <class Rows, class Read, class SameRows>
Outcome<Rows> ReadBothWays(std::string_view text, Read&& read, SameRows&& sameRows) {
  constexpr std::size_t kMostBytesPerSmallRead = 7;
  const Outcome<Rows> whole = ReadInChunks<Rows>(text, text.size() + 1, read);
  const Outcome<Rows> pieces =
      ReadInChunks<Rows>(text, 1 + text.size() % kMostBytesPerSmallRead, read);
  if (whole.message != pieces.message) Fail("small reads gave another message", text);
  if (!sameRows(whole.rows, pieces.rows)) Fail("small reads gave other rows", text);
  if (!whole.message.empty()) CheckMessage(whole.message, text);
  return whole;
}

/// The whole fuzz input: read both ways with `read(source, name)`, then `checkRows(rows, text)`
/// on rows that were read. Returns libFuzzer's 0.
template <class Rows, class Read, class SameRows, class CheckRows>
int FuzzTable(const std::uint8_t* data, std::size_t size, Read&& read, SameRows&& sameRows,
              CheckRows&& checkRows) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome<Rows> outcome = ReadBothWays<Rows>(text, read, sameRows);
  if (outcome.message.empty()) checkRows(outcome.rows, text);
  return 0;
}

}  // namespace Tavix::Host::Fuzzing
