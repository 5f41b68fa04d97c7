// TerminalText: escaping what a terminal would act on.
#include "host/text/TerminalText.h"

#include "host/text/Utf8Text.h"

namespace Tavix::Host {
namespace {

/// The C0 controls are the bytes below the space; DEL is 0x7F.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
/// The C1 controls U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kLastC1Continuation = 0x9F;

}  // namespace

void AppendByteEscape(std::string& out, unsigned char byte) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

std::string EscapeForTerminal(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < kFirstNonAsciiByte) {
      if (byte < kFirstPrintable || byte == kDelete) {
        AppendByteEscape(escaped, byte);
      } else {
        escaped += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    std::size_t illFormed = 0;
    const std::size_t length = Utf8SequenceLength(text.substr(i), illFormed);
    const bool isC1 = length == 2 && byte == kC1Lead &&
                      static_cast<unsigned char>(text[i + 1]) <= kLastC1Continuation;
    if (length > 0 && !isC1) {
      escaped.append(text.substr(i, length));
      i += length;
      continue;
    }
    const std::size_t bytes = length > 0 ? length : illFormed;
    for (std::size_t k = 0; k < bytes; ++k) {
      AppendByteEscape(escaped, static_cast<unsigned char>(text[i + k]));
    }
    i += bytes;
  }
  return escaped;
}

std::string TerminalLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return EscapeForTerminal(line);
}

}  // namespace Tavix::Host
