// Base64 (RFC 4648, the standard alphabet with '=' padding), as mzML stores its binary arrays.
//
//   std::string text;
//   AppendBase64(bytes.data(), bytes.size(), text);
//   std::vector<unsigned char> back;
//   if (!DecodeBase64(text, back)) { /* not base64 */ }
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Tavix::Host {

/// The length of the base64 text of `byteCount` bytes (with padding).
std::size_t Base64Length(std::size_t byteCount);

/// Appends the base64 text of `bytes` to `out`.
void AppendBase64(const unsigned char* bytes, std::size_t count, std::string& out);

/// Decodes `text` into `out` (replacing its content). XML whitespace (space, tab, CR, LF) is
/// skipped anywhere, as the schema's base64Binary allows; any other character outside the
/// alphabet, padding anywhere but at the end, or a length that is not a whole number of
/// quadruples returns false (`out` is unspecified then).
bool DecodeBase64(std::string_view text, std::vector<unsigned char>& out);

/// The characters of `text` that are not XML whitespace: the length mzML's encodedLength gives.
std::size_t Base64TextLength(std::string_view text);

}  // namespace Tavix::Host
