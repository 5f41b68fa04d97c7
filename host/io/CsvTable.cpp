// The rules shared by every input table of the host.
#include "host/io/CsvTable.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

constexpr char kCommentStart = '#';
constexpr char kFieldSeparator = ',';

/// `text` without the spaces and tabs around it: TrimSpaces, inline for the per-field path.
inline std::string_view TrimBlanks(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

/// Whether a trimmed field can take the quick path of Number: one that ParseFiniteDouble would
/// hand to std::from_chars unchanged (it strips only blanks, which a field has none around, and
/// a leading '+').
inline bool StartsPlainNumber(std::string_view field) {
  const char first = field.front();
  return (first >= '0' && first <= '9') || first == '-' || first == '.';
}

/// The plain form of a row of `count` numbers, "<number>,<number>" with nothing else: read in
/// one pass, each number's text found by std::from_chars where it stops. False for any other
/// form (blanks, a comment, a '+', a number that is not finite or out of range, too few or too
/// many fields), which the general path then reads, with the same result for every line this
/// one takes: the fields would be these texts, and Number reads them with the same call.
bool ReadPlainNumbers(std::string_view line, std::size_t count, CsvFields& fields) {
  const char* position = line.data();
  const char* const end = position + line.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (position == end || !StartsPlainNumber(std::string_view(position, 1))) return false;
    double value = 0.0;
    const std::from_chars_result result = ParseDouble(position, end, value);
    if (result.ec != std::errc() || !std::isfinite(value)) return false;
    fields.field[i] = std::string_view(position, static_cast<std::size_t>(result.ptr - position));
    fields.number[i] = value;
    const bool last = i + 1 == count;
    if (last ? result.ptr != end : result.ptr == end || *result.ptr != kFieldSeparator) {
      return false;
    }
    position = result.ptr + 1;
  }
  fields.count = count;
  fields.numbersRead = true;
  return true;
}

std::string JoinColumns(const CsvHeader& columns) {
  std::string text;
  for (std::string_view column : columns) {
    if (!text.empty()) text += kFieldSeparator;
    text += column;
  }
  return text;
}

bool Matches(const CsvFields& fields, const CsvHeader& columns) {
  if (fields.count != columns.size() || fields.count > CsvFields::kMaxFields) return false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (fields.field[i] != columns[i]) return false;
  }
  return true;
}

/// "one", "two", ... for the small counts of a message, digits beyond.
std::string CountWord(std::size_t count) {
  static constexpr const char* kWords[] = {"no", "one", "two", "three", "four"};
  return count < std::size(kWords) ? kWords[count] : std::to_string(count);
}

}  // namespace

std::string_view CsvLineContent(std::string_view line) {
  const std::size_t comment = line.find(kCommentStart);
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  return TrimBlanks(line);
}

CsvFields SplitCsvFields(std::string_view content) {
  CsvFields fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t separator = content.find(kFieldSeparator, start);
    const std::size_t end = separator == std::string_view::npos ? content.size() : separator;
    if (fields.count < CsvFields::kMaxFields) {
      fields.field[fields.count] = TrimBlanks(content.substr(start, end - start));
    }
    ++fields.count;
    if (separator == std::string_view::npos) return fields;
    start = separator + 1;
  }
}

std::string DescribeHeaders(std::initializer_list<CsvHeader> headers) {
  std::string text;
  for (const CsvHeader& header : headers) {
    if (!text.empty()) text += " or ";
    text += "'" + JoinColumns(header) + "'";
  }
  return text;
}

std::string OutOfMemoryMessage(const char* rowsNoun) {
  return std::string("out of memory while reading the ") + rowsNoun;
}

void CsvRows::TakeColumns(const CsvHeader& columns, CsvColumns kind) {
  m_kind = kind;
  m_columns = columns;
  m_headerText = JoinColumns(columns);
}

bool CsvRows::ReadLine(std::string_view line, CsvFields& fields) const {
  if (m_kind == CsvColumns::kNumbers && ReadPlainNumbers(line, m_columns.size(), fields)) {
    return true;
  }
  const std::string_view content = CsvLineContent(line);
  if (content.empty()) return false;
  fields = SplitCsvFields(content);
  return true;
}

CsvTableReader::CsvTableReader(ByteSource& source, std::string sourceName)
    : m_lines(source, std::move(sourceName)) {}

std::size_t CsvTableReader::ReadHeader(std::initializer_list<CsvHeader> headers,
                                       const char* rowsNoun, CsvColumns columns) {
  std::string_view line;
  while (m_lines.Next(line)) {
    const std::string_view content = CsvLineContent(line);
    if (content.empty()) continue;
    const CsvFields fields = SplitCsvFields(content);
    std::size_t form = 0;
    for (const CsvHeader& header : headers) {
      if (Matches(fields, header)) {
        TakeColumns(header, columns);
        return form;
      }
      ++form;
    }
    Fail("expected the header " + DescribeHeaders(headers) + ", found " + QuoteForMessage(content));
  }
  throw DataError(SourceName() + ": the file is empty (expected the header " +
                  DescribeHeaders(headers) + " and " + rowsNoun + ")");
}

bool CsvTableReader::NextRow(CsvFields& fields) {
  std::string_view line;
  while (m_lines.Next(line)) {
    if (ReadLine(line, fields)) return true;
  }
  return false;
}

void CsvRows::FailColumns(const CsvFields& fields, const char* hint) const {
  const std::size_t expected = m_columns.size();
  if (fields.count < expected) {
    Fail("the " + std::string(m_columns[fields.count]) + " column is missing (expected " +
         CountWord(expected) + " fields: " + m_headerText + ")");
  }
  Fail(std::to_string(fields.count) + " fields where " + CountWord(expected) + " " +
       (expected == 1 ? "is" : "are") + " expected (" + m_headerText +
       (hint != nullptr ? std::string("; ") + hint : std::string()) + ")");
}

double CsvRows::Number(std::string_view field, const char* what) const {
  if (field.empty()) Fail(std::string("the ") + what + " is missing");
  double value = 0.0;
  // The common case without the checks of ParseFiniteDouble, with the same result; anything else
  // goes through it, so that every form is accepted or refused as it decides.
  if (StartsPlainNumber(field)) {
    const char* const end = field.data() + field.size();
    const std::from_chars_result quick = ParseDouble(field.data(), end, value);
    if (quick.ec == std::errc() && quick.ptr == end && std::isfinite(value)) return value;
  }
  const NumberStatus status = ParseFiniteDouble(field, value);
  if (status != NumberStatus::kOk) {
    Fail(std::string("the ") + what + " " + QuoteForMessage(field) + " " +
         DescribeNumberProblem(status));
  }
  return value;
}

}  // namespace Tavix::Host
