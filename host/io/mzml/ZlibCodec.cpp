// zlib streams of mzML's compressed binary arrays.
#include "host/io/mzml/ZlibCodec.h"

#include <zlib.h>

#include <limits>
#include <new>
#include <stdexcept>

namespace Tavix::Host {
namespace {

/// zlib's fastest level: rewriting a file's arrays costs several times less than at the default
/// level 6, for output some ten per cent larger (bench/README.md has the measurement).
constexpr int kMzmlDeflateLevel = 1;
/// zlib counts in unsigned int; larger inputs are handed over in pieces of this size.
constexpr std::size_t kLargestStep = std::numeric_limits<uInt>::max();
/// The first guess of the inflated size, as a multiple of the compressed size.
constexpr std::size_t kFirstInflateRatio = 4;

uInt Step(std::size_t count) {
  return static_cast<uInt>(count < kLargestStep ? count : kLargestStep);
}

}  // namespace

bool InflateZlib(const std::vector<unsigned char>& compressed, std::vector<unsigned char>& out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  out.resize(out.capacity() > compressed.size() * kFirstInflateRatio
                 ? out.capacity()
                 : compressed.size() * kFirstInflateRatio + 64);
  stream.next_in = const_cast<Bytef*>(compressed.data());
  std::size_t inputLeft = compressed.size();
  std::size_t produced = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    if (produced == out.size()) out.resize(out.size() * 2);
    stream.next_out = out.data() + produced;
    const uInt room = Step(out.size() - produced);
    stream.avail_out = room;
    const uInt offered = Step(inputLeft);
    stream.avail_in = offered;
    status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    inputLeft -= offered - stream.avail_in;
    if (status == Z_BUF_ERROR && inputLeft == 0 && stream.avail_out != 0) break;  // truncated
    if (status == Z_BUF_ERROR) status = Z_OK;  // no room left: grow and go on
  }
  inflateEnd(&stream);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  out.resize(produced);
  return status == Z_STREAM_END && inputLeft == 0;
}

void DeflateZlib(const unsigned char* bytes, std::size_t count, std::vector<unsigned char>& out) {
  z_stream stream{};
  if (deflateInit(&stream, kMzmlDeflateLevel) != Z_OK) throw std::bad_alloc();
  out.resize(deflateBound(&stream, static_cast<uLong>(count)));
  stream.next_in = const_cast<Bytef*>(bytes);
  stream.next_out = out.data();
  std::size_t inputLeft = count;
  int status = Z_OK;
  while (status == Z_OK) {
    const uInt offered = Step(inputLeft);
    stream.avail_in = offered;
    const std::size_t produced = static_cast<std::size_t>(stream.next_out - out.data());
    if (produced == out.size()) out.resize(out.size() * 2);
    stream.next_out = out.data() + produced;
    stream.avail_out = Step(out.size() - produced);
    status = deflate(&stream, offered == inputLeft ? Z_FINISH : Z_NO_FLUSH);
    inputLeft -= offered - stream.avail_in;
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  const std::size_t produced = static_cast<std::size_t>(stream.next_out - out.data());
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::bad_alloc();
  out.resize(produced);
}

}  // namespace Tavix::Host
