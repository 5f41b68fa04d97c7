// BufferedOutput: text gathered in a fixed block and handed to a stream in large writes.
//
//   BufferedOutput output(std::cout);
//   output.Append("raw [ns]");
//   output.AppendSpaces(3);
//   output.Flush();  // before `output` goes away, or the rest is lost
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

namespace Tavix::Host {

/// A report of a million lines is millions of short pieces; writing each to the stream would
/// cost a stream call apiece, and building the whole text first would hold it all in memory.
/// This gathers the pieces in one fixed block instead and writes the block whenever it is full.
/// Stream errors show on the stream, as with direct writes.
class BufferedOutput {
 public:
  explicit BufferedOutput(std::ostream& out) : m_out(out) {}
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

  void Append(std::string_view text) {
    if (text.size() > m_block.size() - m_used) {
      Flush();
      if (text.size() > m_block.size()) {
        Write(text.data(), text.size());
        return;
      }
    }
    text.copy(m_block.data() + m_used, text.size());
    m_used += text.size();
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void AppendSpaces(std::size_t count);

  /// Room for up to `size` (at most kBlockSize) bytes, to be written in place and then handed
  /// back with Commit; for pieces too small to be worth an Append each.
  char* Reserve(std::size_t size) {
    if (size > m_block.size() - m_used) Flush();
    return m_block.data() + m_used;
  }
  /// Ends a Reserve: the bytes up to `end` are written.
  void Commit(const char* end) { m_used = static_cast<std::size_t>(end - m_block.data()); }

  /// Writes what is gathered to the stream.
  void Flush() {
    Write(m_block.data(), m_used);
    m_used = 0;
  }

  /// Large enough that the stream calls cost nothing next to the formatting, small enough to
  /// stay in the cache.
  static constexpr std::size_t kBlockSize = 64 * 1024;

 private:
  void Write(const char* text, std::size_t size);

  std::ostream& m_out;
  std::array<char, kBlockSize> m_block{};
  std::size_t m_used = 0;
};

}  // namespace Tavix::Host
