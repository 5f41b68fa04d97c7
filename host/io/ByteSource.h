// Where the host's input tables come from: a source of bytes read in chunks, and one over text
// already in memory.
//
//   TextByteSource source("raw,reference\n100,118\n");
//   char chunk[4096];
//   std::size_t count = source.Read(chunk, sizeof chunk);  // 0 at the end
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Tavix::Host {

/// A sequence of bytes read front to back, as a file or a pipe gives it.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Copies the next bytes into `buffer` (at most `capacity`, which is not 0) and returns how many;
  /// 0 only at the end. Throws DataError when the bytes cannot be read.
  virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
  /// How many bytes the source holds, where that is known before reading it (a regular file),
  /// else 0. Only a hint, for reserving memory: the source may end sooner or later.
  virtual std::uint64_t SizeHint() const { return 0; }
  /// Makes the next Read start at byte `offset` of the source; false (and nothing moved) where the
  /// source cannot go back and forth (a pipe, a terminal).
  virtual bool SeekTo(std::uint64_t /*offset*/) { return false; }
};

/// The bytes of a text in memory; the text must outlive the source.
class TextByteSource final : public ByteSource {
 public:
  explicit TextByteSource(std::string_view text) : m_rest(text) {}

  std::uint64_t SizeHint() const override { return m_rest.size(); }

  std::size_t Read(char* buffer, std::size_t capacity) override {
    const std::size_t count = capacity < m_rest.size() ? capacity : m_rest.size();
    if (count != 0) std::memcpy(buffer, m_rest.data(), count);
    m_rest.remove_prefix(count);
    return count;
  }

 private:
  std::string_view m_rest;
};

}  // namespace Tavix::Host
