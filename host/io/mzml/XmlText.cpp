// Escaping and tag-text helpers of the mzML writer.
#include "host/io/mzml/XmlText.h"

namespace Tavix::Host {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// The length of the UTF-8 sequence that starts `text` at `i`, 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length;
  unsigned minimum;
  unsigned value;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    // `minimum` is the smallest code point that needs this many bytes, so overlong forms can be
    // rejected below: C0 80 decodes to 0, less than 0x80.
    length = 2, minimum = 0x80, value = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, value = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, value = lead & 0x07u;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // U+FFFE and U+FFFF are encodable in UTF-8 but are not XML 1.0 characters, so they count as
  // invalid here.
  if (value < minimum || value > 0x10FFFF || surrogate || value == 0xFFFE || value == 0xFFFF) {
    return 0;
  }
  return length;
}

}  // namespace

std::string EscapeXmlAttribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      // Parsers turn a literal tab or line end in an attribute value into a space; a character
      // reference survives.
      case '\t':
        out += "&#9;";
        ++i;
        continue;
      case '\n':
        out += "&#10;";
        ++i;
        continue;
      case '\r':
        out += "&#13;";
        ++i;
        continue;
      default:
        break;
    }
    // Must follow the switch, which has already taken the three control characters XML permits.
    if (static_cast<unsigned char>(c) < 0x20) {
      out += '?';
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

std::optional<std::pair<std::size_t, std::size_t>> FindAttributeValue(std::string_view startTag,
                                                                      std::string_view name) {
  // Past '<' and the element's name; then name = "value" pairs separated by whitespace.
  std::size_t i = 1;
  while (i < startTag.size() && !IsSpace(startTag[i]) && startTag[i] != '>' && startTag[i] != '/') {
    ++i;
  }
  while (i < startTag.size()) {
    while (i < startTag.size() && IsSpace(startTag[i])) ++i;
    // A '/' or '>' ends the tag only where a name could start; those inside quoted values are
    // passed over by the value scan below.
    if (i >= startTag.size() || startTag[i] == '>' || startTag[i] == '/') return std::nullopt;
    const std::size_t nameBegin = i;
    while (i < startTag.size() && startTag[i] != '=' && !IsSpace(startTag[i])) ++i;
    const std::string_view attribute = startTag.substr(nameBegin, i - nameBegin);
    while (i < startTag.size() && (IsSpace(startTag[i]) || startTag[i] == '=')) ++i;
    if (i >= startTag.size()) return std::nullopt;
    // Either quote character may open the value, and only the same one closes it.
    const char quote = startTag[i++];
    const std::size_t valueBegin = i;
    while (i < startTag.size() && startTag[i] != quote) ++i;
    // Whole names are compared, so "id" does not match "idRef". An empty value gives two equal
    // offsets.
    if (attribute == name) return std::make_pair(valueBegin, i);
    ++i;
  }
  return std::nullopt;
}

std::size_t TagCloseOffset(std::string_view startTag) {
  // Needs a non-empty tag, or the subtraction wraps. For "<a/>" the result is 2, the slash.
  std::size_t end = startTag.size() - 1;  // the '>'
  if (end > 0 && startTag[end - 1] == '/') --end;
  return end;
}

std::optional<std::string_view> LineIndentBefore(std::string_view text, std::size_t position) {
  std::size_t i = position;
  while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) --i;
  // The start of `text` does not count as a line start. A tag directly after '\n' gives an empty
  // view, distinct from nothing.
  if (i == 0 || text[i - 1] != '\n') return std::nullopt;
  return text.substr(i, position - i);
}

}  // namespace Tavix::Host
