// Reads a text source line by line through one fixed buffer, so that memory does not grow with
// the input and a source with no line ends (a device, a huge one-line file) fails early.
//
//   InputFile file(path);
//   LineReader lines(file, file.Name());
//   std::string_view line;
//   while (lines.Next(line)) { ... lines.LineNumber() ... }   // throws DataError
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// The longest line the readers take, in bytes without its line end; a longer line is an error
/// naming it.
inline constexpr std::size_t kMaxLineLength = 64 * 1024;

/// "the line is longer than <kMaxLineLength> bytes": the message for such a line.
std::string LongLineMessage();

/// The lines of a UTF-8 (or ASCII) text. A line ends at "\n", "\r\n" or a lone "\r"; the last one
/// needs no line end. A UTF-8 byte-order mark at the start is skipped. Text in UTF-16 (a UTF-16
/// byte-order mark, or the NUL bytes every other byte that UTF-16 gives ASCII text) is refused at
/// line 1. Messages are one line, "<sourceName>:<line>: <what is wrong>".
class LineReader {
 public:
  LineReader(ByteSource& source, std::string sourceName);

  /// The next line without its line end, valid until the next call; false at the end of the text.
  /// Throws DataError for a line longer than kMaxLineLength, for UTF-16 text, and when the source
  /// cannot be read.
  bool Next(std::string_view& line);
  /// The number of the line Next gave last, counting from 1 (0 before the first).
  std::size_t LineNumber() const { return m_lineNumber; }
  const std::string& SourceName() const { return m_sourceName; }
  /// Throws DataError "<sourceName>:<line>: <message>" for the line Next gave last.
  [[noreturn]] void FailAtLine(const std::string& message) const { FailAt(m_lineNumber, message); }
  /// Throws DataError "<sourceName>:<line>: <message>" for any line.
  [[noreturn]] void FailAt(std::size_t line, const std::string& message) const;

  /// Reads on until `count` bytes that Next has not given out are in the buffer (at most its
  /// size), or the source ends; true when the whole rest of the text (up to a failure of the
  /// source) is in the buffer. A failure
  /// of the source is kept and thrown where Next or ReadRest reads further, so that the lines read
  /// before it come out first, as they would without reading ahead.
  bool ReadAhead(std::size_t count);
  /// The text after the lines Next gave, as bytes: those in the buffer first, then the source's.
  /// Same contract as ByteSource::Read; after it Next must not be called again.
  std::size_t ReadRest(char* buffer, std::size_t capacity);

 private:
  /// Reads more of the source behind the unread bytes, moving them to the buffer's start first;
  /// false at the end of the source.
  bool Refill();
  /// Offset of the first `byte` at or after m_begin, or m_end when the buffer holds none.
  /// `next` is where the last search for it ended (no `byte` in [m_begin, next), and `next` is
  /// one or m_end), so each byte of the buffer is searched once, however the lines end.
  std::size_t NextOf(char byte, std::size_t& next) const;
  /// Skips a UTF-8 byte-order mark and refuses UTF-16, before the first line.
  void CheckEncoding();

  ByteSource& m_source;
  std::string m_sourceName;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_begin = 0;           // first byte not yet given out
  std::size_t m_end = 0;             // end of the bytes read
  std::size_t m_newline = 0;         // where the search for '\n' ended (NextOf)
  std::size_t m_carriageReturn = 0;  // where the search for '\r' ended (NextOf)
  bool m_sourceEnded = false;        // the source gave its last byte
  std::exception_ptr
      m_readFailure;  // the source failed while reading ahead: thrown on the next read
  bool m_encodingChecked = false;
  std::size_t m_lineNumber = 0;
};

}  // namespace Tavix::Host
