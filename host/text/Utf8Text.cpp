// Utf8Text: Unicode's table of well-formed UTF-8 byte sequences.
#include "host/text/Utf8Text.h"

namespace Tavix::Host {
namespace {

/// The range a continuation byte must lie in at its place of a sequence.
struct ByteRange {
  unsigned char low;
  unsigned char high;
};
constexpr ByteRange kContinuation{0x80, 0xBF};

/// The well-formed UTF-8 sequences (Unicode's table of them): what a lead byte allows as the
/// byte after it, and how many continuation bytes follow in all. Other lead bytes (80..C1,
/// F5..FF) are ill-formed alone.
struct Utf8Lead {
  unsigned char lowLead;
  unsigned char highLead;
  ByteRange second;       // the first continuation byte's range: it excludes overlong forms,
                          // surrogates and code points above U+10FFFF
  std::size_t following;  // continuation bytes after the lead
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, {0x80, 0xBF}, 1}, {0xE0, 0xE0, {0xA0, 0xBF}, 2}, {0xE1, 0xEC, {0x80, 0xBF}, 2},
    {0xED, 0xED, {0x80, 0x9F}, 2}, {0xEE, 0xEF, {0x80, 0xBF}, 2}, {0xF0, 0xF0, {0x90, 0xBF}, 3},
    {0xF1, 0xF3, {0x80, 0xBF}, 3}, {0xF4, 0xF4, {0x80, 0x8F}, 3},
};

bool InRange(unsigned char byte, ByteRange range) {
  return byte >= range.low && byte <= range.high;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t& illFormed) {
  const auto lead = static_cast<unsigned char>(text[0]);
  for (const Utf8Lead& form : kUtf8Leads) {
    if (lead < form.lowLead || lead > form.highLead) continue;
    for (std::size_t i = 1; i <= form.following; ++i) {
      const ByteRange range = i == 1 ? form.second : kContinuation;
      if (i >= text.size() || !InRange(static_cast<unsigned char>(text[i]), range)) {
        illFormed = i;
        return 0;
      }
    }
    return form.following + 1;
  }
  illFormed = 1;
  return 0;
}

}  // namespace Tavix::Host
