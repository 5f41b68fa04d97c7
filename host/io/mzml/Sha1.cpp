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

namespace {

inline std::uint32_t Choose(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return d ^ (b & (c ^ d));
}
inline std::uint32_t Parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
inline std::uint32_t Majority(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (b & c) | (d & (b | c));
}

/// One round, written so that five in a row with the words' roles rotated need no moves: e gets
/// the new word, b is rotated in place.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Round(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t& e, std::uint32_t k, std::uint32_t word) {
  e += RotateLeft(a, 5) + F(b, c, d) + k + word;
  b = RotateLeft(b, 30);
}

/// Rounds t to t + 4 of one stage.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void FiveRounds(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                       std::uint32_t& e, std::uint32_t k, const std::uint32_t* w) {
  Round<F>(a, b, c, d, e, k, w[0]);
  Round<F>(e, a, b, c, d, k, w[1]);
  Round<F>(d, e, a, b, c, k, w[2]);
  Round<F>(c, d, e, a, b, k, w[3]);
  Round<F>(b, c, d, e, a, k, w[4]);
}

}  // namespace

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
  // The four stages of twenty rounds each, as separate loops so that no round tests its stage.
  constexpr int kStage = 20;
  constexpr int kStep = 5;
  int t = 0;
  for (; t < kStage; t += kStep) FiveRounds<Choose>(a, b, c, d, e, kRound0, w + t);
  for (; t < 2 * kStage; t += kStep) FiveRounds<Parity>(a, b, c, d, e, kRound1, w + t);
  for (; t < 3 * kStage; t += kStep) FiveRounds<Majority>(a, b, c, d, e, kRound2, w + t);
  for (; t < kScheduleWords; t += kStep) FiveRounds<Parity>(a, b, c, d, e, kRound3, w + t);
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
