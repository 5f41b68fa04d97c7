// Utf8Text: telling well-formed UTF-8 from the rest, for the writers that must never pass on
// bytes that are not (JSON, SVG) or that a terminal would act on.
//
//   std::size_t illFormed = 0;
//   if (Utf8SequenceLength(text.substr(i), illFormed) == 0) out += kReplacementCharacter;
#pragma once

#include <cstddef>
#include <string_view>

namespace Tavix::Host {

/// U+FFFD REPLACEMENT CHARACTER in UTF-8: what stands for each maximal ill-formed part.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

/// The first byte that is not ASCII: from here on, bytes belong to multi-byte sequences.
inline constexpr unsigned char kFirstNonAsciiByte = 0x80;

/// The length of the well-formed UTF-8 sequence that starts `text` (which starts with a byte
/// from 0x80 on), or 0 with `illFormed` set to the length of its maximal ill-formed part (the
/// lead and the continuation bytes that were right so far, at least 1), as Unicode's table of
/// well-formed sequences has it: overlong forms, surrogates and code points above U+10FFFF are
/// ill-formed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t& illFormed);

}  // namespace Tavix::Host
