// Base64 encoding and decoding of mzML's binary arrays.
#include "host/io/mzml/Base64.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Tavix::Host {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kBytesPerGroup = 3;
constexpr std::size_t kCharactersPerGroup = 4;
constexpr unsigned char kPadding = '=';
/// Marks in the decoding table: a character outside the alphabet, and XML whitespace.
constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::uint8_t kWhitespace = 0xFE;
constexpr std::uint8_t kPad = 0xFD;
constexpr unsigned kSixBits = 0x3F;
constexpr unsigned kByteBits = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodingTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  table[' '] = table['\t'] = table['\r'] = table['\n'] = kWhitespace;
  table[kPadding] = kPad;
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecoding = MakeDecodingTable();

/// For the fast path: the bits each of a quadruple's four characters gives to its three bytes,
/// laid out as the bytes stand in memory (the first in the lowest byte of a little-endian
/// word), so that one table look-up per character and one store make the group. A character
/// outside the alphabet sets the word's top byte, which no character of it touches.
constexpr std::uint32_t kNotInAlphabet = 0xFF000000u;
using PlacedTable = std::array<std::uint32_t, 256>;
constexpr PlacedTable MakePlacedTable(int place) {
  PlacedTable table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    const std::uint32_t v = kDecoding[c];
    if (v >= 64) {
      table[c] = kNotInAlphabet;
      continue;
    }
    // The 24 bits of the group, most significant first: v's six bits at 18, 12, 6 or 0.
    const std::uint32_t group = v << (18 - 6 * place);
    table[c] = ((group >> 16) & kByteBits) | (((group >> 8) & kByteBits) << 8) |
               ((group & kByteBits) << 16);
  }
  return table;
}
constexpr PlacedTable kPlaced0 = MakePlacedTable(0);
constexpr PlacedTable kPlaced1 = MakePlacedTable(1);
constexpr PlacedTable kPlaced2 = MakePlacedTable(2);
constexpr PlacedTable kPlaced3 = MakePlacedTable(3);

/// For encoding: the two characters of each 12-bit half of a group, in the order they are
/// written, so that a group of three bytes takes two look-ups.
constexpr std::size_t kPairCount = 1 << 12;
using PairTable = std::array<std::array<char, 2>, kPairCount>;
constexpr PairTable MakePairTable() {
  PairTable table{};
  for (std::size_t i = 0; i < kPairCount; ++i) {
    table[i][0] = kAlphabet[(i >> 6) & kSixBits];
    table[i][1] = kAlphabet[i & kSixBits];
  }
  return table;
}
constexpr PairTable kPairs = MakePairTable();
constexpr unsigned kTwelveBits = 0xFFF;

#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) || defined(_WIN32)
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

bool IsXmlWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::size_t Base64Length(std::size_t byteCount) {
  return (byteCount + kBytesPerGroup - 1) / kBytesPerGroup * kCharactersPerGroup;
}

void AppendBase64(const unsigned char* bytes, std::size_t count, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + Base64Length(count));
  char* put = &out[start];
  std::size_t i = 0;
  for (; i + kBytesPerGroup <= count; i += kBytesPerGroup) {
    const unsigned group =
        (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
    std::memcpy(put, kPairs[group >> 12].data(), 2);
    std::memcpy(put + 2, kPairs[group & kTwelveBits].data(), 2);
    put += kCharactersPerGroup;
  }
  const std::size_t rest = count - i;
  if (rest == 0) return;
  const unsigned group =
      (unsigned{bytes[i]} << 16) | (rest == 2 ? unsigned{bytes[i + 1]} << 8 : 0u);
  put[0] = kAlphabet[(group >> 18) & kSixBits];
  put[1] = kAlphabet[(group >> 12) & kSixBits];
  put[2] = rest == 2 ? kAlphabet[(group >> 6) & kSixBits] : static_cast<char>(kPadding);
  put[3] = static_cast<char>(kPadding);
}

std::size_t Base64TextLength(std::string_view text) {
  std::size_t length = 0;
  for (char c : text) length += IsXmlWhitespace(c) ? 0 : 1;
  return length;
}

bool DecodeBase64(std::string_view text, std::vector<unsigned char>& out) {
  // Room for one more byte than the groups give: the fast path stores four bytes for three.
  out.resize(text.size() / kCharactersPerGroup * kBytesPerGroup + kBytesPerGroup + 1);
  unsigned char* put = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = in + text.size();
  if constexpr (kLittleEndian) {
    // Whole quadruples of alphabet characters, up to the last one (which may hold padding);
    // the loop below takes what is left, from where this one stopped.
    while (end - in > static_cast<std::ptrdiff_t>(kCharactersPerGroup)) {
      const std::uint32_t word =
          kPlaced0[in[0]] | kPlaced1[in[1]] | kPlaced2[in[2]] | kPlaced3[in[3]];
      if ((word & kNotInAlphabet) != 0) break;
      std::memcpy(put, &word, sizeof word);
      put += kBytesPerGroup;
      in += kCharactersPerGroup;
    }
  }
  unsigned group = 0;
  std::size_t filled = 0;  // characters of the current quadruple
  std::size_t padding = 0;
  // The fast path takes four alphabet characters at a time; anything else goes one by one.
  while (in != end) {
    if (filled == 0 && padding == 0 && end - in >= 4) {
      const unsigned a = kDecoding[in[0]], b = kDecoding[in[1]], c = kDecoding[in[2]],
                     d = kDecoding[in[3]];
      if ((a | b | c | d) < 64) {
        const unsigned value = (a << 18) | (b << 12) | (c << 6) | d;
        put[0] = static_cast<unsigned char>(value >> 16);
        put[1] = static_cast<unsigned char>((value >> 8) & kByteBits);
        put[2] = static_cast<unsigned char>(value & kByteBits);
        put += kBytesPerGroup;
        in += 4;
        continue;
      }
    }
    const std::uint8_t code = kDecoding[*in++];
    if (code == kWhitespace) continue;
    if (code == kInvalid) return false;
    if (code == kPad) {
      // Padding stands only in the last two places of the last quadruple.
      if (filled < 2) return false;
      ++padding;
      ++filled;
    } else {
      if (padding != 0) return false;
      group = (group << 6) | code;
      ++filled;
    }
    if (filled == kCharactersPerGroup) {
      group <<= 6 * padding;
      put[0] = static_cast<unsigned char>(group >> 16);
      if (padding < 2) put[1] = static_cast<unsigned char>((group >> 8) & kByteBits);
      if (padding < 1) put[2] = static_cast<unsigned char>(group & kByteBits);
      put += kBytesPerGroup - padding;
      if (padding != 0) {
        // Nothing but whitespace may follow the padding.
        for (; in != end; ++in) {
          if (kDecoding[*in] != kWhitespace) return false;
        }
      }
      group = 0;
      filled = 0;
    }
  }
  if (filled != 0) return false;
  out.resize(static_cast<std::size_t>(put - out.data()));
  return true;
}

}  // namespace Tavix::Host
