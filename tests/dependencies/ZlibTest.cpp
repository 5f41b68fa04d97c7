// Tests of zlib as the build links it: a stream deflated by another program inflates to its
// text, a buffer of doubles survives deflate and inflate bit for bit, and a damaged or truncated
// stream is refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// "1234.5678 " 50 times, deflated at level 9 in the zlib format by Python 3.11.7's zlib module
// (zlib 1.2.13): zlib.compress(b"1234.5678 " * 50, 9). 500 bytes in 23, so most of it is
// back-references.
constexpr unsigned char kDeflatedElsewhere[] = {0x78, 0xda, 0x33, 0x34, 0x32, 0x36, 0xd1, 0x33,
                                                0x35, 0x33, 0xb7, 0x50, 0x30, 0x1c, 0x65, 0x8d,
                                                0x10, 0x16, 0x00, 0x3c, 0x2d, 0x61, 0x45};
constexpr int kRepeats = 50;
constexpr char kRepeatedText[] = "1234.5678 ";

// Inflates `deflated` into a buffer of `capacity` bytes; gives zlib's status and what came out.
int Inflate(const std::vector<unsigned char>& deflated, std::size_t capacity,
            std::vector<unsigned char>& inflated) {
  inflated.assign(capacity, 0);
  uLongf size = static_cast<uLongf>(capacity);
  const int status =
      uncompress(inflated.data(), &size, deflated.data(), static_cast<uLong>(deflated.size()));
  inflated.resize(size);
  return status;
}

TEST(ZlibTest, InflatesAStreamDeflatedByAnotherProgram) {
  std::string expected;
  for (int i = 0; i < kRepeats; ++i) expected += kRepeatedText;
  const std::vector<unsigned char> deflated(std::begin(kDeflatedElsewhere),
                                            std::end(kDeflatedElsewhere));
  std::vector<unsigned char> inflated;
  ASSERT_EQ(Inflate(deflated, expected.size(), inflated), Z_OK);
  EXPECT_EQ(std::string(inflated.begin(), inflated.end()), expected);
}

TEST(ZlibTest, GivesBackDeflatedDoublesBitForBit) {
  // Flight times as an array holds them: a smooth ramp with a fraction in every value.
  constexpr int kValues = 4096;
  constexpr double kFirstTime = 12345.678;
  constexpr double kStep = 0.125001;
  std::vector<double> times(kValues);
  for (int i = 0; i < kValues; ++i) times[static_cast<std::size_t>(i)] = kFirstTime + kStep * i;
  std::vector<unsigned char> raw(times.size() * sizeof(double));
  std::memcpy(raw.data(), times.data(), raw.size());

  std::vector<unsigned char> deflated(compressBound(static_cast<uLong>(raw.size())));
  uLongf deflatedSize = static_cast<uLongf>(deflated.size());
  ASSERT_EQ(compress2(deflated.data(), &deflatedSize, raw.data(), static_cast<uLong>(raw.size()),
                      Z_BEST_COMPRESSION),
            Z_OK);
  deflated.resize(deflatedSize);
  EXPECT_LT(deflated.size(), raw.size());

  std::vector<unsigned char> inflated;
  ASSERT_EQ(Inflate(deflated, raw.size(), inflated), Z_OK);
  EXPECT_EQ(inflated, raw);
}

TEST(ZlibTest, RefusesADamagedOrTruncatedStream) {
  const std::vector<unsigned char> good(std::begin(kDeflatedElsewhere),
                                        std::end(kDeflatedElsewhere));
  const std::size_t capacity = std::strlen(kRepeatedText) * kRepeats;
  std::vector<unsigned char> inflated;

  // A changed byte of the trailing Adler-32 checksum: the data inflates but does not check out.
  std::vector<unsigned char> badChecksum = good;
  badChecksum.back() ^= 0x01;
  EXPECT_EQ(Inflate(badChecksum, capacity, inflated), Z_DATA_ERROR);

  // A header that is not zlib's (its check bits fail).
  std::vector<unsigned char> badHeader = good;
  badHeader[1] ^= 0x01;
  EXPECT_EQ(Inflate(badHeader, capacity, inflated), Z_DATA_ERROR);

  // The stream cut short: uncompress reports the missing input as a buffer error.
  const std::vector<unsigned char> truncated(good.begin(), good.end() - 4);
  EXPECT_EQ(Inflate(truncated, capacity, inflated), Z_BUF_ERROR);
}

}  // namespace
