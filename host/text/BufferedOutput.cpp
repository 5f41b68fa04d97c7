// BufferedOutput: text gathered in a block and handed to a stream in large writes, or kept in
// memory as one piece of a longer text.
#include "host/text/BufferedOutput.h"

#include <algorithm>
#include <utility>

namespace Tavix::Host {

namespace {

// Uninitialised: every byte is written before it is read.
std::unique_ptr<char[]> NewBlock(std::size_t size) {
  return std::unique_ptr<char[]>(new char[size]);
}

}  // namespace

BufferedOutput::BufferedOutput(std::ostream& out) : m_out(&out), m_block(NewBlock(kBlockSize)) {}

BufferedOutput::BufferedOutput() : m_out(nullptr), m_block(NewBlock(kBlockSize)) {}

void BufferedOutput::AppendSpaces(std::size_t count) {
  // Spaces are appended in pieces of this run; any length serves, 32 covers a table's padding.
  constexpr std::string_view kSpaces = "                                ";
  while (count > 0) {
    const std::size_t piece = std::min(count, kSpaces.size());
    Append(kSpaces.substr(0, piece));
    count -= piece;
  }
}

void BufferedOutput::Flush() {
  if (m_out == nullptr) return;
  Write(m_block.get(), m_used);
  m_used = 0;
}

bool BufferedOutput::MakeRoom(std::size_t size) {
  if (m_out != nullptr) {
    Flush();
    return size <= m_capacity;
  }
  // Doubling keeps the copies of a growing piece to about its final size in all.
  std::size_t capacity = m_capacity;
  while (capacity - m_used < size) capacity *= 2;
  std::unique_ptr<char[]> block = NewBlock(capacity);
  std::memcpy(block.get(), m_block.get(), m_used);
  m_block = std::move(block);
  m_capacity = capacity;
  return true;
}

void BufferedOutput::Write(const char* text, std::size_t size) {
  if (size > 0) m_out->write(text, static_cast<std::streamsize>(size));
}

}  // namespace Tavix::Host
