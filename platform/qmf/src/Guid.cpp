// Members of the QMF_GUID value type and its text form.
#include <cstdio>
#include <cstring>

#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix {

// Gives QMF_GUID its construction, copying, equality and ordering, and converts it to and from
// 8-4-4-4-12 hexadecimal text. GuidToString writes braces and upper-case digits; TryParseGuid also
// accepts text without braces and lower-case digits, so it reads back whatever GuidToString wrote.
QMF_GUID::QMF_GUID() noexcept : Data1(0), Data2(0), Data3(0), Data4{0, 0, 0, 0, 0, 0, 0, 0} {}

QMF_GUID::QMF_GUID(const QMF_GUID& other) noexcept = default;

QMF_GUID::QMF_GUID(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::uint8_t b0,
                   std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
                   std::uint8_t b5, std::uint8_t b6, std::uint8_t b7) noexcept
    : Data1(d1), Data2(d2), Data3(d3), Data4{b0, b1, b2, b3, b4, b5, b6, b7} {}

// Copies through a local buffer, so that self-assignment never calls memcpy with overlapping
// ranges. The four words are 16 bytes, the size of the fields together (4 + 2 + 2 + 8).
QMF_GUID& QMF_GUID::operator=(const QMF_GUID& other) {
  std::uint32_t words[4];
  std::memcpy(words, &other, sizeof words);
  std::memcpy(this, words, sizeof words);
  return *this;
}

bool QMF_GUID::operator==(const QMF_GUID& other) const noexcept {
  return Data1 == other.Data1 && Data2 == other.Data2 && Data3 == other.Data3 &&
         std::memcmp(Data4, other.Data4, sizeof Data4) == 0;
}

// Compares the fields in the order they are printed, Data4 as unsigned bytes, so the order agrees
// with operator== and suits sorted containers.
bool QMF_GUID::operator<(const QMF_GUID& other) const noexcept {
  if (Data1 != other.Data1) return Data1 < other.Data1;
  if (Data2 != other.Data2) return Data2 < other.Data2;
  if (Data3 != other.Data3) return Data3 < other.Data3;
  return std::memcmp(Data4, other.Data4, sizeof Data4) < 0;
}

namespace QMF {

std::string GuidToString(const QMF_GUID& guid) {
  // 32 digits, 4 hyphens, 2 braces and the terminating null make 39.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly `digits` hex digits at `pos`.
bool ReadHex(std::string_view text, std::size_t pos, std::size_t digits, std::uint32_t& value) {
  // The caller must make sure that pos + digits lies within `text`. At most 8 digits fit the
  // 32-bit value; "1F" gives 1 * 16 + 15 = 31. On failure `value` keeps what was read so far.
  value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = HexDigit(text[pos + i]);
    if (digit < 0) return false;
    value = value * 16u + static_cast<std::uint32_t>(digit);
  }
  return true;
}

}  // namespace

// Returns false on malformed text and leaves `guid` untouched, since it is assigned only after
// every digit has been read.
bool TryParseGuid(std::string_view text, QMF_GUID& guid) {
  // Braces are removed only as a pair; text with just one fails the length or hyphen check below.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    text = text.substr(1, 36);
  }
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
      text[23] != '-') {
    return false;
  }
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
  std::uint32_t d3 = 0;
  std::uint32_t bytes[8] = {};
  bool ok = ReadHex(text, 0, 8, d1) && ReadHex(text, 9, 4, d2) && ReadHex(text, 14, 4, d3) &&
            ReadHex(text, 19, 2, bytes[0]) && ReadHex(text, 21, 2, bytes[1]);
  // The last group starts at 24, behind the hyphen at 23; i = 5 reads positions 34 and 35 into
  // bytes[7].
  for (std::size_t i = 0; ok && i < 6; ++i) ok = ReadHex(text, 24 + 2 * i, 2, bytes[2 + i]);
  if (!ok) return false;
  guid = QMF_GUID(d1, static_cast<std::uint16_t>(d2), static_cast<std::uint16_t>(d3),
                  static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]),
                  static_cast<std::uint8_t>(bytes[2]), static_cast<std::uint8_t>(bytes[3]),
                  static_cast<std::uint8_t>(bytes[4]), static_cast<std::uint8_t>(bytes[5]),
                  static_cast<std::uint8_t>(bytes[6]), static_cast<std::uint8_t>(bytes[7]));
  return true;
}

}  // namespace QMF
}  // namespace Tavix
