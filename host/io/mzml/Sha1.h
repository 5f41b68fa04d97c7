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
class Sha1 {
 public:
  Sha1();
  void Update(const void* data, std::size_t count);
  /// The digest in lower-case hexadecimal; the object is spent afterwards.
  std::string FinishHex();

 private:
  void Compress(const unsigned char* block);

  static constexpr std::size_t kBlockBytes = 64;
  std::array<std::uint32_t, 5> m_state;
  std::array<unsigned char, kBlockBytes> m_block{};
  std::size_t m_blockFill = 0;
  std::uint64_t m_totalBytes = 0;
};

}  // namespace Tavix::Host
