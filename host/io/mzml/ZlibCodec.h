// zlib (RFC 1950) streams of mzML's compressed binary arrays.
//
//   std::vector<unsigned char> bytes;
//   if (!InflateZlib(compressed, bytes)) { /* damaged */ }
//   DeflateZlib(bytes.data(), bytes.size(), compressedAgain);
#pragma once

#include <cstddef>
#include <vector>

namespace Tavix::Host {

/// Inflates one whole zlib stream into `out` (replacing its content; its capacity is reused).
/// False when the data is not one complete, intact zlib stream or when bytes follow its end.
bool InflateZlib(const std::vector<unsigned char>& compressed, std::vector<unsigned char>& out);

/// Deflates `bytes` into one zlib stream in `out` (replacing its content), at the level of
/// kMzmlDeflateLevel: the same bytes on every system with the same zlib version.
void DeflateZlib(const unsigned char* bytes, std::size_t count, std::vector<unsigned char>& out);

}  // namespace Tavix::Host
