// BufferedOutput: text gathered in a block and handed to a stream in large writes, or kept in
// memory as one piece of a longer text.
//
//   BufferedOutput output(std::cout);
//   output.Append("raw [ns]");
//   output.AppendSpaces(3);
//   output.Flush();  // before `output` goes away, or the rest is lost
//
//   BufferedOutput piece;  // no stream: keeps all, e.g. a part formatted on another thread
//   piece.Append("...");
//   output.Append(piece.Text());
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace Tavix::Host {

/// A report of a million lines is millions of short pieces; writing each to the stream would
/// cost a stream call apiece, and building the whole text first would hold it all in memory.
/// With a stream, this gathers the pieces in one fixed block instead and writes the block
/// whenever it is full; stream errors show on the stream, as with direct writes. Without one, the
/// block grows to hold everything appended, until Clear.
class BufferedOutput {
 public:
  explicit BufferedOutput(std::ostream& out);
  BufferedOutput();
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

  void Append(std::string_view text) {
    if (text.size() > m_capacity - m_used && !MakeRoom(text.size())) {
      Write(text.data(), text.size());  // longer than the block: straight to the stream
      return;
    }
    if (!text.empty()) std::memcpy(m_block.get() + m_used, text.data(), text.size());
    m_used += text.size();
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void AppendSpaces(std::size_t count);

  /// Room for up to `size` bytes (with a stream, at most kBlockSize), to be written in place and
  /// then handed back with Commit; for pieces too small to be worth an Append each.
  char* Reserve(std::size_t size) {
    if (size > m_capacity - m_used) MakeRoom(size);
    return m_block.get() + m_used;
  }
  /// Ends a Reserve: the bytes up to `end` are written.
  void Commit(const char* end) { m_used = static_cast<std::size_t>(end - m_block.get()); }

  /// With a stream, writes what is gathered to it; without one, does nothing.
  void Flush();

  /// What is gathered and not yet written to a stream.
  std::string_view Text() const { return std::string_view(m_block.get(), m_used); }
  /// Drops what is gathered; the memory stays for what comes next.
  void Clear() { m_used = 0; }

  /// With a stream: large enough that the stream calls cost nothing next to the formatting,
  /// small enough to stay in the cache. Without one: the first size of the block.
  static constexpr std::size_t kBlockSize = 64 * 1024;

 private:
  /// Makes room for `size` more bytes: flushes to the stream, or grows the block. Returns
  /// whether they fit now (with a stream, not when `size` exceeds the block).
  bool MakeRoom(std::size_t size);
  void Write(const char* text, std::size_t size);

  std::ostream* m_out;  // null: everything is kept
  std::unique_ptr<char[]> m_block;
  std::size_t m_capacity = kBlockSize;
  std::size_t m_used = 0;
};

}  // namespace Tavix::Host
