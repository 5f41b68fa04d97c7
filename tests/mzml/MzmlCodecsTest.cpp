// Tests of the codecs under the mzML arrays and index: base64, zlib and SHA-1.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/io/mzml/Base64.h"
#include "host/io/mzml/Sha1.h"
#include "host/io/mzml/ZlibCodec.h"

namespace Tavix::Host {
namespace {

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Base64Test, EncodesAndDecodesTheVectorsOfRfc4648) {
  // RFC 4648, section 10.
  const std::pair<const char*, const char*> kVectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : kVectors) {
    const std::vector<unsigned char> bytes = Bytes(plain);
    std::string text;
    AppendBase64(bytes.data(), bytes.size(), text);
    EXPECT_EQ(text, encoded) << plain;
    EXPECT_EQ(Base64Length(bytes.size()), text.size()) << plain;
    std::vector<unsigned char> back;
    ASSERT_TRUE(DecodeBase64(encoded, back)) << encoded;
    EXPECT_EQ(back, bytes) << encoded;
  }
}

TEST(Base64Test, SkipsXmlWhitespaceAndRefusesEverythingElseThatIsNotBase64) {
  std::vector<unsigned char> out;
  ASSERT_TRUE(DecodeBase64(" Zm9v\nYmFy\r\n\t", out));
  EXPECT_EQ(out, Bytes("foobar"));
  ASSERT_TRUE(DecodeBase64("Zm9vYg==\n", out));
  EXPECT_EQ(out, Bytes("foob"));
  // Whitespace after whole quadruples, and within one.
  ASSERT_TRUE(DecodeBase64("Zm9vYmFy Zm9vYmFy\nZm9vYg==", out));
  EXPECT_EQ(out, Bytes("foobarfoobarfoob"));
  ASSERT_TRUE(DecodeBase64("Zm9vYmFyZm 9vYmFy", out));
  EXPECT_EQ(out, Bytes("foobarfoobar"));
  EXPECT_EQ(Base64TextLength(" Zm9v\nYmFy\r\n"), 8u);
  // Characters outside the alphabet, a length that is no whole quadruple, padding in the middle
  // or too much of it, and anything after the padding.
  for (const char* bad : {"Zm9v!mFy", "Zm9vY", "Zm9", "Zg==Zm9v", "Z===", "Zm9vYg=a", "Zg==x",
                          "Zm-v", "Zm9v\x01", "Zm9vYmFyZm9vYm=yZm9v", "Zm9vYmFyZm9v\xC3\xA9mFy"}) {
    EXPECT_FALSE(DecodeBase64(bad, out)) << bad;
  }
}

TEST(Base64Test, EveryByteValueRoundTripsAtEveryLength) {
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<unsigned char>((i * 37 + 11) % 256));
  for (std::size_t length = 0; length <= bytes.size(); length += 7) {
    std::string text;
    AppendBase64(bytes.data(), length, text);
    std::vector<unsigned char> back;
    ASSERT_TRUE(DecodeBase64(text, back)) << length;
    EXPECT_EQ(back, std::vector<unsigned char>(bytes.begin(),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(length)))
        << length;
  }
}

TEST(ZlibCodecTest, DeflatedBytesInflateBackAndDamageIsDetected) {
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<unsigned char>(i % 251));
  std::vector<unsigned char> compressed;
  DeflateZlib(bytes.data(), bytes.size(), compressed);
  EXPECT_LT(compressed.size(), bytes.size());
  std::vector<unsigned char> back;
  ASSERT_TRUE(InflateZlib(compressed, back));
  EXPECT_EQ(back, bytes);

  // Truncated, corrupted, followed by extra bytes, not zlib at all.
  std::vector<unsigned char> truncated(compressed.begin(), compressed.end() - 5);
  EXPECT_FALSE(InflateZlib(truncated, back));
  std::vector<unsigned char> corrupted = compressed;
  corrupted[corrupted.size() / 2] ^= 0x55;
  corrupted[corrupted.size() / 2 + 1] ^= 0xAA;
  EXPECT_FALSE(InflateZlib(corrupted, back));
  std::vector<unsigned char> extended = compressed;
  extended.push_back(0);
  EXPECT_FALSE(InflateZlib(extended, back));
  EXPECT_FALSE(InflateZlib(Bytes("not zlib at all"), back));
  EXPECT_FALSE(InflateZlib({}, back));
}

/// Each test runs on both engines: the SHA instructions (where this processor has them; the
/// portable code otherwise) and the portable code.
class Sha1Test : public ::testing::TestWithParam<Sha1::Engine> {};

TEST_P(Sha1Test, GivesTheDigestsOfFips180Examples) {
  // FIPS 180-2, appendix A (and the digest of the empty message).
  EXPECT_EQ(
      [] {
        Sha1 d(GetParam());
        return d.FinishHex();
      }(),
      "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  {
    Sha1 d(GetParam());
    d.Update("abc", 3);
    EXPECT_EQ(d.FinishHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
  }
  {
    const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    Sha1 d(GetParam());
    d.Update(message.data(), message.size());
    EXPECT_EQ(d.FinishHex(), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  }
  {
    // A million 'a' in pieces of uneven sizes, across block boundaries.
    Sha1 d(GetParam());
    const std::string piece(997, 'a');
    std::size_t left = 1000000;
    while (left > 0) {
      const std::size_t count = std::min(left, piece.size());
      d.Update(piece.data(), count);
      left -= count;
    }
    EXPECT_EQ(d.FinishHex(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  }
}

TEST_P(Sha1Test, AgreesWithThePortableCodeOnEveryLengthAndSplit) {
  // Every length around the padding's edges (55, 56, 64 bytes) and several blocks on, each fed
  // whole and in two pieces; bytes of every value.
  std::mt19937 random(20270101);
  std::string message(700, '\0');
  for (char& c : message) c = static_cast<char>(random());
  for (std::size_t length = 0; length <= message.size(); length += length < 200 ? 1 : 37) {
    Sha1 portable(Sha1::Engine::kPortable);
    portable.Update(message.data(), length);
    const std::string expected = portable.FinishHex();
    Sha1 whole(GetParam());
    whole.Update(message.data(), length);
    EXPECT_EQ(whole.FinishHex(), expected) << length;
    const std::size_t split = length / 3;
    Sha1 pieces(GetParam());
    pieces.Update(message.data(), split);
    pieces.Update(message.data() + split, length - split);
    EXPECT_EQ(pieces.FinishHex(), expected) << length << " split at " << split;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Sha1Test,
                         ::testing::Values(Sha1::Engine::kFastest, Sha1::Engine::kPortable),
                         [](const ::testing::TestParamInfo<Sha1::Engine>& engine) {
                           return engine.param == Sha1::Engine::kPortable ? "Portable" : "Fastest";
                         });

}  // namespace
}  // namespace Tavix::Host
