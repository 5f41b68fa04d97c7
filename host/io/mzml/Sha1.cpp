// SHA-1 as FIPS 180-4 section 6.1 gives it.
#include "host/io/mzml/Sha1.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The SHA extensions of x86 processors, used where the compiler can target them per function
// (GCC and Clang, also for MinGW-w64) and the processor reports them at run time.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TAVIX_SHA1_X86_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define TAVIX_SHA1_X86_EXTENSIONS 0
#endif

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

inline std::uint32_t Choose(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return d ^ (b & (c ^ d));
}
inline std::uint32_t Parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
inline std::uint32_t Majority(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (b & c) | (d & (b | c));
}

/// Round T of the eighty. The five working words rotate their roles from round to round (a new
/// word becomes a, the others move down), so the round takes them from `v` at indices that
/// depend on T only, and nothing is moved; the schedule is kept as its last sixteen words.
/// Every index is a constant once the rounds are unrolled, so all of it stays in registers.
template <int T>
inline void PortableRound(std::uint32_t (&v)[5], std::uint32_t (&w)[16]) {
  constexpr int kRoundsPerStage = 20;
  constexpr int kStage = T / kRoundsPerStage;
  constexpr int kShift = 5 - T % 5;
  std::uint32_t& a = v[(kShift + 0) % 5];
  std::uint32_t& b = v[(kShift + 1) % 5];
  std::uint32_t& c = v[(kShift + 2) % 5];
  std::uint32_t& d = v[(kShift + 3) % 5];
  std::uint32_t& e = v[(kShift + 4) % 5];
  if constexpr (T >= 16) {
    w[T & 15] = RotateLeft(w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15], 1);
  }
  std::uint32_t f;
  std::uint32_t k;
  if constexpr (kStage == 0) {
    f = Choose(b, c, d);
    k = kRound0;
  } else if constexpr (kStage == 1) {
    f = Parity(b, c, d);
    k = kRound1;
  } else if constexpr (kStage == 2) {
    f = Majority(b, c, d);
    k = kRound2;
  } else {
    f = Parity(b, c, d);
    k = kRound3;
  }
  e += RotateLeft(a, 5) + f + k + w[T & 15];
  b = RotateLeft(b, 30);
}

template <int... T>
inline void PortableRounds(std::uint32_t (&v)[5], std::uint32_t (&w)[16],
                           std::integer_sequence<int, T...>) {
  (PortableRound<T>(v, w), ...);
}

void CompressOne(std::uint32_t* state, const unsigned char* block) {
  std::uint32_t w[16];
  for (int t = 0; t < 16; ++t) {
    w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
           (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
  }
  std::uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
  PortableRounds(v, w, std::make_integer_sequence<int, kScheduleWords>{});
  for (int i = 0; i < 5; ++i) state[i] += v[i];
}

void CompressPortable(std::uint32_t* state, const unsigned char* blocks, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) CompressOne(state, blocks + i * 64);
}

#if TAVIX_SHA1_X86_EXTENSIONS
#define TAVIX_SHA1_TARGET __attribute__((target("sha,ssse3,sse4.1")))

// CPUID leaf 1 (ECX) and leaf 7, subleaf 0 (EBX) feature bits, as Intel's Software Developer's
// Manual, volume 2A, lists them.
constexpr unsigned kCpuidFeatures = 1;
constexpr unsigned kCpuidExtendedFeatures = 7;
constexpr unsigned kSsse3Bit = 1u << 9;
constexpr unsigned kSse41Bit = 1u << 19;
constexpr unsigned kShaBit = 1u << 29;

bool ProcessorHasSha() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(kCpuidFeatures, &a, &b, &c, &d) == 0) return false;
  if ((c & kSsse3Bit) == 0 || (c & kSse41Bit) == 0) return false;
  if (__get_cpuid_max(0, nullptr) < static_cast<int>(kCpuidExtendedFeatures)) return false;
  __cpuid_count(kCpuidExtendedFeatures, 0, a, b, c, d);
  return (b & kShaBit) != 0;
}

/// Rounds 4 * G to 4 * G + 3 (G from 1 to 19), with the round function of their stage, taking
/// the next four schedule words (made from the sixteen before them once the block's own are
/// used up) and the fifth word from the state four rounds back. Unrolled by the compiler: every
/// index is a constant, so the schedule stays in registers.
template <int G>
TAVIX_SHA1_TARGET inline void Group(__m128i& abcd, __m128i& previous, __m128i (&w)[4]) {
  constexpr int kGroupsPerStage = 5;
  if constexpr (G >= 4) {
    w[G & 3] = _mm_sha1msg2_epu32(
        _mm_xor_si128(_mm_sha1msg1_epu32(w[G & 3], w[(G + 1) & 3]), w[(G + 2) & 3]),
        w[(G + 3) & 3]);
  }
  const __m128i e = _mm_sha1nexte_epu32(previous, w[G & 3]);
  previous = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, e, G / kGroupsPerStage);
}

template <int... G>
TAVIX_SHA1_TARGET inline void LaterGroups(__m128i& abcd, __m128i& previous, __m128i (&w)[4],
                                          std::integer_sequence<int, G...>) {
  (Group<G + 1>(abcd, previous, w), ...);
}

TAVIX_SHA1_TARGET void CompressAccelerated(std::uint32_t* state, const unsigned char* blocks,
                                           std::size_t count) {
  // The message words are big-endian; the state is kept as A, B, C, D from the high lane down.
  const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* block = blocks + i * 64;
    const __m128i abcdSaved = abcd;
    const __m128i eSaved = e0;
    __m128i w[4];
    for (int j = 0; j < 4; ++j) {
      w[j] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * j)),
                              byteOrder);
    }
    // The first group adds the fifth word itself; later ones take it, rotated, from the
    // state four rounds back (SHA1NEXTE).
    __m128i previous = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, w[0]), 0);
    constexpr int kLaterGroups = 19;
    LaterGroups(abcd, previous, w, std::make_integer_sequence<int, kLaterGroups>{});
    e0 = _mm_sha1nexte_epu32(previous, eSaved);
    abcd = _mm_add_epi32(abcd, abcdSaved);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}
#endif

}  // namespace

bool Sha1::HasAcceleratedEngine() {
#if TAVIX_SHA1_X86_EXTENSIONS
  static const bool has = ProcessorHasSha();
  return has;
#else
  return false;
#endif
}

Sha1::Sha1(Engine engine) : m_compress(&CompressPortable), m_state(kInitialState) {
#if TAVIX_SHA1_X86_EXTENSIONS
  if (engine == Engine::kFastest && HasAcceleratedEngine()) m_compress = &CompressAccelerated;
#else
  (void)engine;
#endif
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
    m_compress(m_state.data(), m_block.data(), 1);
    m_blockFill = 0;
  }
  const std::size_t whole = count / kBlockBytes;
  if (whole != 0) m_compress(m_state.data(), bytes, whole);
  bytes += whole * kBlockBytes;
  count -= whole * kBlockBytes;
  if (count != 0) std::memcpy(m_block.data(), bytes, count);
  m_blockFill = count;
}

std::string Sha1::FinishHex() {
  const std::uint64_t totalBits = m_totalBytes * kBitsPerByte;
  m_block[m_blockFill++] = kFirstPadByte;
  if (m_blockFill > kBlockBytes - kLengthBytes) {
    std::memset(m_block.data() + m_blockFill, 0, kBlockBytes - m_blockFill);
    m_compress(m_state.data(), m_block.data(), 1);
    m_blockFill = 0;
  }
  std::memset(m_block.data() + m_blockFill, 0, kBlockBytes - kLengthBytes - m_blockFill);
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    m_block[kBlockBytes - 1 - i] = static_cast<unsigned char>(totalBits >> (kBitsPerByte * i));
  }
  m_compress(m_state.data(), m_block.data(), 1);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof(std::uint32_t) * m_state.size());
  for (std::uint32_t word : m_state) {
    for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(word >> shift) & 0xFu];
  }
  return hex;
}

}  // namespace Tavix::Host
