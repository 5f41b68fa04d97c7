// A byte source whose first bytes can be looked at before it is read: how the commands tell an
// mzML file from a CSV table by its content.
//
//   InputFile file(path);
//   PeekedSource input(file, 4096);
//   if (LooksLikeMzml(input.Head())) { ... }   // then read `input` from its first byte
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// Reads up to `headSize` bytes of `source` at once (fewer only when the source ends sooner) and
/// then serves the whole source again from its first byte, the head first.
class PeekedSource final : public ByteSource {
 public:
  PeekedSource(ByteSource& source, std::size_t headSize) : m_source(source) {
    m_head.resize(headSize);
    std::size_t filled = 0;
    while (filled < headSize) {
      const std::size_t count = m_source.Read(&m_head[filled], headSize - filled);
      if (count == 0) break;
      filled += count;
    }
    m_head.resize(filled);
  }

  /// The first bytes of the source.
  std::string_view Head() const { return m_head; }

  std::size_t Read(char* buffer, std::size_t capacity) override {
    if (m_served < m_head.size()) {
      const std::size_t count = std::min(capacity, m_head.size() - m_served);
      std::memcpy(buffer, m_head.data() + m_served, count);
      m_served += count;
      return count;
    }
    return m_source.Read(buffer, capacity);
  }
  std::uint64_t SizeHint() const override { return m_source.SizeHint(); }
  /// Moves the source itself; the head is not served again.
  bool SeekTo(std::uint64_t offset) override {
    if (!m_source.SeekTo(offset)) return false;
    m_served = m_head.size();
    return true;
  }

 private:
  ByteSource& m_source;
  std::string m_head;
  std::size_t m_served = 0;
};

/// How much of a file the commands look at to tell mzML from CSV.
inline constexpr std::size_t kFormatSniffBytes = 4096;

}  // namespace Tavix::Host
