// SHA-1 (FIPS 180-4), the digest of indexed mzML's fileChecksum; a stream of bytes in pieces.
//
//   Sha1 digest;
//   digest.Update(text.data(), text.size());
//   std::string hex = digest.FinishHex();   // 40 lower-case hexadecimal digits
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Tavix::Host {

/// The SHA-1 of the bytes handed to Update, in order. Used for a file's checksum, where SHA-1
/// is what the format prescribes; it is no protection against a deliberate forgery.
///
/// On x86 processors with the SHA extensions the blocks are compressed with those instructions
/// (chosen at run time); elsewhere, and when asked for, by portable code. Both give the same
/// digest.
class Sha1 {
 public:
  enum class Engine {
    kFastest,   // the SHA instructions where the processor has them, else portable code
    kPortable,  // portable code only
  };

  explicit Sha1(Engine engine = Engine::kFastest);
  void Update(const void* data, std::size_t count);
  /// The digest in lower-case hexadecimal; the object is spent afterwards.
  std::string FinishHex();

  /// Whether this build on this processor has the SHA instructions to use.
  static bool HasAcceleratedEngine();

  using CompressBlocks = void (*)(std::uint32_t* state, const unsigned char* blocks,
                                  std::size_t count);

 private:
  static constexpr std::size_t kBlockBytes = 64;
  CompressBlocks m_compress;
  std::array<std::uint32_t, 5> m_state;
  std::array<unsigned char, kBlockBytes> m_block{};
  std::size_t m_blockFill = 0;
  std::uint64_t m_totalBytes = 0;
};

}  // namespace Tavix::Host
