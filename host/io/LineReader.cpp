// Reads a text source line by line through one fixed buffer.
#include "host/io/LineReader.h"

#include <cstring>
#include <utility>

#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

/// Room for the longest line with its line end, and as much again to read into: each read is
/// at least a line's length, and the bytes moved to the front before a read are at most one line.
constexpr std::size_t kBufferSize = 2 * (kMaxLineLength + 2);

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
/// Bytes looked at for the NUL pattern of UTF-16 text without a byte-order mark: two characters.
constexpr std::size_t kEncodingProbeSize = 4;
constexpr const char* kUtf16Message = "UTF-16 is not supported; save the file as UTF-8";

/// Whether `start` (kEncodingProbeSize bytes, or fewer at the end of a short text) looks like
/// ASCII text in UTF-16: in every pair one byte is NUL and the other is not, on the same side.
bool LooksLikeUtf16(std::string_view start) {
  if (start.size() < 2) return false;
  const bool nulFirst = start[0] == '\0';
  for (std::size_t i = 0; i + 1 < start.size(); i += 2) {
    const char high = nulFirst ? start[i] : start[i + 1];
    const char low = nulFirst ? start[i + 1] : start[i];
    if (high != '\0' || low == '\0') return false;
  }
  return true;
}

}  // namespace

std::string LongLineMessage() {
  return "the line is longer than " + std::to_string(kMaxLineLength) + " bytes";
}

LineReader::LineReader(ByteSource& source, std::string sourceName)
    : m_source(source),
      m_sourceName(std::move(sourceName)),
      m_buffer(new char[kBufferSize]) {}  // not zeroed: only bytes read are looked at

void LineReader::FailAt(std::size_t line, const std::string& message) const {
  throw DataError(m_sourceName + ":" + std::to_string(line) + ": " + message);
}

bool LineReader::Refill() {
  if (m_sourceEnded) return false;
  if (m_readFailure) std::rethrow_exception(std::exchange(m_readFailure, nullptr));
  if (m_begin != 0) {
    const std::size_t kept = m_end - m_begin;
    std::memmove(m_buffer.get(), m_buffer.get() + m_begin, kept);
    // A search may have ended before m_begin (ReadAhead refills right after a line): it starts
    // again at the front.
    m_newline = m_newline > m_begin ? m_newline - m_begin : 0;
    m_carriageReturn = m_carriageReturn > m_begin ? m_carriageReturn - m_begin : 0;
    m_begin = 0;
    m_end = kept;
  }
  const std::size_t count = m_source.Read(m_buffer.get() + m_end, kBufferSize - m_end);
  if (count == 0) {
    m_sourceEnded = true;
    return false;
  }
  m_end += count;
  return true;
}

bool LineReader::ReadAhead(std::size_t count) {
  if (!m_encodingChecked) CheckEncoding();
  const std::size_t wanted = count < kBufferSize ? count : kBufferSize;
  try {
    while (m_end - m_begin < wanted && !m_readFailure && Refill()) {
    }
  } catch (...) {
    m_readFailure = std::current_exception();
  }
  return m_sourceEnded || m_readFailure;
}

std::size_t LineReader::ReadRest(char* buffer, std::size_t capacity) {
  if (!m_encodingChecked) CheckEncoding();
  if (m_begin < m_end) {
    const std::size_t count = capacity < m_end - m_begin ? capacity : m_end - m_begin;
    std::memcpy(buffer, m_buffer.get() + m_begin, count);
    m_begin += count;
    return count;
  }
  if (m_sourceEnded) return 0;
  if (m_readFailure) std::rethrow_exception(std::exchange(m_readFailure, nullptr));
  const std::size_t count = m_source.Read(buffer, capacity);
  if (count == 0) m_sourceEnded = true;
  return count;
}

std::size_t LineReader::NextOf(char byte, std::size_t& next) const {
  if (next < m_begin) next = m_begin;
  if (next < m_end && m_buffer[next] == byte) return next;
  const void* found = std::memchr(m_buffer.get() + next, byte, m_end - next);
  next = found != nullptr
             ? static_cast<std::size_t>(static_cast<const char*>(found) - m_buffer.get())
             : m_end;
  return next;
}

void LineReader::CheckEncoding() {
  m_encodingChecked = true;
  while (m_end < kEncodingProbeSize && Refill()) {
  }
  const std::string_view start(m_buffer.get(), m_end);
  if (start.substr(0, kUtf16LittleEndianMark.size()) == kUtf16LittleEndianMark ||
      start.substr(0, kUtf16BigEndianMark.size()) == kUtf16BigEndianMark ||
      LooksLikeUtf16(start.substr(0, kEncodingProbeSize))) {
    FailAt(1, kUtf16Message);
  }
  if (start.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    m_begin = kUtf8ByteOrderMark.size();
  }
}

bool LineReader::Next(std::string_view& line) {
  if (!m_encodingChecked) CheckEncoding();
  while (true) {
    const std::size_t newline = NextOf('\n', m_newline);
    const std::size_t carriageReturn = NextOf('\r', m_carriageReturn);
    const char* const begin = m_buffer.get() + m_begin;
    const char* const dataEnd = m_buffer.get() + m_end;
    const char* const cr = carriageReturn < newline ? m_buffer.get() + carriageReturn : nullptr;
    const char* const end = cr != nullptr ? cr : m_buffer.get() + newline;
    const auto length = static_cast<std::size_t>(end - begin);
    // Checked before the line end is found, so that a source without one stops here.
    if (length > kMaxLineLength) {
      FailAt(m_lineNumber + 1, LongLineMessage());
    }
    // A '\r' last in the buffer may be the first half of "\r\n": read on before deciding.
    const bool lineEndKnown = end + 1 < dataEnd || (end < dataEnd && *end == '\n');
    if (lineEndKnown || (m_sourceEnded && m_begin < m_end)) {
      line = std::string_view(begin, length);
      const char* next = end == dataEnd ? end : end + 1;
      if (cr != nullptr && next < dataEnd && *next == '\n') ++next;
      m_begin = static_cast<std::size_t>(next - m_buffer.get());
      ++m_lineNumber;
      return true;
    }
    if (!Refill() && m_begin == m_end) return false;
  }
}

}  // namespace Tavix::Host
