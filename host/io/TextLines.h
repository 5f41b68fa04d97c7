// The lines of a text in memory, cut as LineReader cuts them: at "\n", "\r\n" or a lone "\r",
// the last one without a line end.
//
//   TextLines lines(text);
//   std::string_view line;
//   while (lines.Next(line)) { ... }
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace Tavix::Host {

/// The lines of `text`, which must outlive this object. Nothing is checked: no encoding and no
/// length (the caller does what it needs with each line).
class TextLines {
 public:
  explicit TextLines(std::string_view text) : m_text(text) {}

  /// The next line without its line end; false at the end of the text.
  bool Next(std::string_view& line) {
    const std::size_t size = m_text.size();
    if (m_begin == size) return false;
    const std::size_t newline = NextOf('\n', m_newline);
    const std::size_t carriageReturn = NextOf('\r', m_carriageReturn);
    const std::size_t end = carriageReturn < newline ? carriageReturn : newline;
    line = m_text.substr(m_begin, end - m_begin);
    std::size_t next = end == size ? end : end + 1;
    if (end == carriageReturn && next < size && m_text[next] == '\n') ++next;
    m_begin = next;
    return true;
  }

 private:
  /// Offset of the first `byte` at or after m_begin, or the text's size when there is none;
  /// `next` is where the last search for it ended, so each byte is searched once (LineReader).
  std::size_t NextOf(char byte, std::size_t& next) const {
    if (next < m_begin) next = m_begin;
    if (next < m_text.size() && m_text[next] != byte) {
      const void* found = std::memchr(m_text.data() + next, byte, m_text.size() - next);
      next = found != nullptr
                 ? static_cast<std::size_t>(static_cast<const char*>(found) - m_text.data())
                 : m_text.size();
    }
    return next;
  }

  std::string_view m_text;
  std::size_t m_begin = 0;           // first byte not yet given out
  std::size_t m_newline = 0;         // where the search for '\n' ended
  std::size_t m_carriageReturn = 0;  // where the search for '\r' ended
};

}  // namespace Tavix::Host
