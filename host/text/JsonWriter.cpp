// JsonWriter: JSON text written as it goes, in the layout of an indented dump.
#include "host/text/JsonWriter.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <system_error>

#include "host/text/NumberText.h"
#include "host/text/Utf8Text.h"

namespace Tavix::Host {
namespace {

/// Spaces per nesting level.
constexpr std::size_t kIndentPerLevel = 2;
/// Room for the text of any 64-bit integer (20 digits).
constexpr std::size_t kNumberCapacity = 32;

constexpr unsigned char kFirstNonControl = 0x20;
constexpr unsigned char kFirstNonAscii = kFirstNonAsciiByte;

/// The escape of a byte below 0x20 (or of '"' and '\\'), or an empty view if it needs \u00xx.
std::string_view ShortEscape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return {};
  }
}

void AppendControlEscape(BufferedOutput& output, unsigned char byte) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
  output.Append(std::string_view(escape, sizeof escape));
}

/// Whether a byte of a string is written other than as it is, or may be (from 0x80 on, UTF-8
/// is checked).
bool NeedsCare(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < kFirstNonControl || byte >= kFirstNonAscii || c == '"' || c == '\\';
}

void AppendQuoted(BufferedOutput& output, std::string_view text) {
  // Most strings (every key) are plain ASCII: those go out in one piece.
  constexpr std::size_t kQuotes = 2;
  if (text.size() <= BufferedOutput::kBlockSize - kQuotes &&
      std::none_of(text.begin(), text.end(), NeedsCare)) {
    char* out = output.Reserve(text.size() + kQuotes);
    *out++ = '"';
    out = std::copy(text.begin(), text.end(), out);
    *out++ = '"';
    output.Commit(out);
    return;
  }
  output.Append('"');
  std::size_t plainFrom = 0;  // the bytes from here on are copied as they are, in one piece
  std::size_t i = 0;
  const auto flushPlain = [&] { output.Append(text.substr(plainFrom, i - plainFrom)); };
  while (i < text.size()) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= kFirstNonAscii) {
      std::size_t illFormed = 0;
      const std::size_t length = Utf8SequenceLength(text.substr(i), illFormed);
      if (length > 0) {
        i += length;
        continue;
      }
      flushPlain();
      output.Append(kReplacementCharacter);
      i += illFormed;
      plainFrom = i;
      continue;
    }
    const std::string_view escape = ShortEscape(c);
    if (!escape.empty() || byte < kFirstNonControl) {
      flushPlain();
      if (!escape.empty()) {
        output.Append(escape);
      } else {
        AppendControlEscape(output, byte);
      }
      plainFrom = i + 1;
    }
    ++i;
  }
  flushPlain();
  output.Append('"');
}

/// The string JSON writes for an infinity or a NaN.
char* PutNonFinite(char* out, double value) {
  const std::string_view name =
      std::isnan(value) ? kJsonNotANumber : (value > 0.0 ? kJsonPlusInfinity : kJsonMinusInfinity);
  *out++ = '"';
  out = std::copy(name.begin(), name.end(), out);
  *out++ = '"';
  return out;
}

}  // namespace

void JsonWriter::Open(char bracket) {
  assert(m_depth < kMaxDepth && "the JSON value nests deeper than JsonWriter::kMaxDepth");
  m_output->Append(bracket);
  m_hasValues[++m_depth] = false;
}

void JsonWriter::Close(char bracket) {
  assert(m_depth > 0 && "JsonWriter::Close without an open container");
  if (m_hasValues[m_depth]) NewLine(false, m_depth - 1);
  --m_depth;
  m_output->Append(bracket);
}

void JsonWriter::Element() {
  NewLine(m_hasValues[m_depth], m_depth);
  m_hasValues[m_depth] = true;
}

JsonWriter& JsonWriter::Field(std::string_view key) {
  Element();
  AppendQuoted(*m_output, key);
  m_output->Append(": ");
  return *this;
}

void JsonWriter::Number(double value) {
  m_output->Commit(PutNumber(m_output->Reserve(kNumberRoom), value));
}

char* JsonWriter::PutNumber(char* out, double value) {
  if (std::isfinite(value)) return WriteShortest(out, value);
  return PutNonFinite(out, value);
}

char* JsonWriter::PutNumber(char* out, const ShortestDigits& digits) {
  if (digits.ownText && !std::isfinite(digits.value)) return PutNonFinite(out, digits.value);
  return PlaceShortest(out, digits);
}

void JsonWriter::Unsigned(std::uint64_t value) {
  char* const text = m_output->Reserve(kNumberCapacity);
  m_output->Commit(std::to_chars(text, text + kNumberCapacity, value).ptr);
}

void JsonWriter::Boolean(bool value) { m_output->Append(value ? "true" : "false"); }

void JsonWriter::Null() { m_output->Append("null"); }

void JsonWriter::NumberArray(const std::vector<double>& values) {
  Open('[');
  for (const double value : values) {
    Element();
    Number(value);
  }
  Close(']');
}

void JsonWriter::StringArray(const std::vector<std::string>& values) {
  Open('[');
  for (const std::string& value : values) {
    Element();
    String(value);
  }
  Close(']');
}

void JsonWriter::String(std::string_view text) { AppendQuoted(*m_output, text); }

JsonWriter JsonWriter::Continuation(BufferedOutput& piece, bool valuesBefore) const {
  JsonWriter continuation(piece);
  continuation.m_depth = m_depth;
  continuation.m_hasValues[m_depth] = valuesBefore;
  return continuation;
}

void JsonWriter::NewLine(bool comma, std::size_t depth) {
  const std::size_t indent = depth * kIndentPerLevel;
  char* out = m_output->Reserve(indent + 2);
  if (comma) *out++ = ',';
  *out++ = '\n';
  m_output->Commit(std::fill_n(out, indent, ' '));
}

}  // namespace Tavix::Host
