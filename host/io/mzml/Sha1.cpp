// SHA-1 as FIPS 180-4 section 6.1 gives it.
#include "host/io/mzml/Sha1.h"

#include <algorithm>
#include <cstring>

namespace Tavix::Host {
namespace {

// The initial hash value and the round constants of FIPS 180-4, sections 5.3.1 and 4.2.1.
constexpr std::array<std::uint32_t, 5> kInitialState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                        0x10325476u, 0xC3D2E1F0u};
constexpr std::uint32_t kRound0 = 0x5A827999u;
constexpr std::uint32_t kRound1 = 0x6ED9EBA1u;
constexpr std::uint32_t kRound2 = 0x8F1BBCDCu;
constexpr std::uint32_t kRound3 = 0xCA62C1D6u;
constexpr int kScheduleWords = 80;
constexpr std::size_t kLengthBytes = 8;
constexpr unsigned char kFirstPadByte = 0x80;
constexpr unsigned kBitsPerByte = 8;

std::uint32_t RotateLeft(std::uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

}  // namespace

Sha1::Sha1() : m_state(kInitialState) {}

void Sha1::Compress(const unsigned char* block) {
  std::uint32_t w[kScheduleWords];
  for (int t = 0; t < 16; ++t) {
    w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
           (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
  }
  for (int t = 16; t < kScheduleWords; ++t) {
    w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  }
  std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
  for (int t = 0; t < kScheduleWords; ++t) {
    std::uint32_t f;
    std::uint32_t k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = kRound0;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = kRound1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = kRound2;
    } else {
      f = b ^ c ^ d;
      k = kRound3;
    }
    const std::uint32_t next = RotateLeft(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = next;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
  m_state[4] += e;
}

void Sha1::Update(const void* data, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  m_totalBytes += count;
  if (m_blockFill != 0) {
    const std::size_t take = std::min(count, kBlockBytes - m_blockFill);
    std::memcpy(m_block.data() + m_blockFill, bytes, take);
    m_blockFill += take;
    bytes += take;
    count -= take;
    if (m_blockFill < kBlockBytes) return;
    Compress(m_block.data());
    m_blockFill = 0;
  }
  for (; count >= kBlockBytes; bytes += kBlockBytes, count -= kBlockBytes) Compress(bytes);
  if (count != 0) std::memcpy(m_block.data(), bytes, count);
  m_blockFill = count;
}

std::string Sha1::FinishHex() {
  const std::uint64_t totalBits = m_totalBytes * kBitsPerByte;
  m_block[m_blockFill++] = kFirstPadByte;
  if (m_blockFill > kBlockBytes - kLengthBytes) {
    std::memset(m_block.data() + m_blockFill, 0, kBlockBytes - m_blockFill);
    Compress(m_block.data());
    m_blockFill = 0;
  }
  std::memset(m_block.data() + m_blockFill, 0, kBlockBytes - kLengthBytes - m_blockFill);
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    m_block[kBlockBytes - 1 - i] = static_cast<unsigned char>(totalBits >> (kBitsPerByte * i));
  }
  Compress(m_block.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof(std::uint32_t) * m_state.size());
  for (std::uint32_t word : m_state) {
    for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(word >> shift) & 0xFu];
  }
  return hex;
}

}  // namespace Tavix::Host
