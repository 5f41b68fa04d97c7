// Small pieces of XML text work that the mzML writer needs around what expat parsed: escaping
// text for attribute values, and finding an attribute's value inside a start tag.
//
//   std::string value = EscapeXmlAttribute("a<b & \"c\"");        // a&lt;b &amp; &quot;c&quot;
//   auto span = FindAttributeValue(R"(<binaryDataArray encodedLength="12">)", "encodedLength");
//   // span->first == 32, span->second == 34: the characters "12"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Tavix::Host {

/// `text` as an XML attribute value between double quotes: & < > " and the whitespace controls
/// as references; other control characters and bytes that are not UTF-8 as '?' (XML 1.0 cannot
/// hold them).
std::string EscapeXmlAttribute(std::string_view text);

/// Where the value of attribute `name` stands in `startTag`, the text of one start tag (or
/// empty-element tag) that an XML parser has already found well formed: [first, second) offsets
/// of the characters between the quotes. Nothing when the tag has no such attribute.
std::optional<std::pair<std::size_t, std::size_t>> FindAttributeValue(std::string_view startTag,
                                                                      std::string_view name);

/// Where the tag's closing "/>" or ">" starts, in a start tag as FindAttributeValue takes it.
std::size_t TagCloseOffset(std::string_view startTag);

/// The spaces and tabs that stand between the last line end before `position` and it, when only
/// those stand there: the indentation of a tag that starts a line; nothing otherwise.
std::optional<std::string_view> LineIndentBefore(std::string_view text, std::size_t position);

}  // namespace Tavix::Host
