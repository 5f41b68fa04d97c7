// BufferedOutput: text gathered in a fixed block and handed to a stream in large writes.
#include "host/BufferedOutput.h"

#include <algorithm>
#include <string_view>

namespace Tavix::Host {

void BufferedOutput::AppendSpaces(std::size_t count) {
  // Spaces are appended in pieces of this run; any length serves, 32 covers a table's padding.
  constexpr std::string_view kSpaces = "                                ";
  while (count > 0) {
    const std::size_t piece = std::min(count, kSpaces.size());
    Append(kSpaces.substr(0, piece));
    count -= piece;
  }
}

void BufferedOutput::Write(const char* text, std::size_t size) {
  if (size > 0) m_out.write(text, static_cast<std::streamsize>(size));
}

}  // namespace Tavix::Host
