// The rules shared by every input table of the host.
#include "host/CsvTable.h"

#include "host/HostErrors.h"
#include "host/NumberText.h"

namespace Tavix::Host {
namespace {

// Reads comma-separated tables line by line: comments and outer spaces are removed, lines left
// empty are skipped, and the rest is split at the commas. ReadHeader has to succeed before rows
// are checked, because it stores the columns that ExpectColumns compares with and names in its
// messages. NextRow only splits a row; the caller then checks its field count with ExpectColumns
// and converts fields with Number.
constexpr char kCommentStart = '#';
constexpr char kFieldSeparator = ',';

std::string JoinColumns(const CsvHeader& columns) {
  std::string text;
  for (std::string_view column : columns) {
    if (!text.empty()) text += kFieldSeparator;
    text += column;
  }
  return text;
}

bool Matches(const CsvFields& fields, const CsvHeader& columns) {
  // The second test keeps the loop inside the field array, since the count may exceed the number
  // of stored fields.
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

// There is no quoting: a '#' starts a comment wherever it stands, even inside a field. The result
// is a view into `line`, valid only as long as its characters.
std::string_view CsvLineContent(std::string_view line) {
  const std::size_t comment = line.find(kCommentStart);
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  return TrimSpaces(line);
}

CsvFields SplitCsvFields(std::string_view content) {
  CsvFields fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t separator = content.find(kFieldSeparator, start);
    const std::size_t end = separator == std::string_view::npos ? content.size() : separator;
    // Fields beyond kMaxFields are counted but not stored, so `count` stays true for messages, but
    // must not be used alone as a limit for indexing. "a,,b" counts three fields, the middle one
    // empty.
    if (fields.count < CsvFields::kMaxFields) {
      fields.field[fields.count] = TrimSpaces(content.substr(start, end - start));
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

CsvTableReader::CsvTableReader(ByteSource& source, std::string sourceName)
    : m_lines(source, std::move(sourceName)) {}

std::size_t CsvTableReader::ReadHeader(std::initializer_list<CsvHeader> headers,
                                       const char* rowsNoun) {
  std::string_view line;
  while (m_lines.Next(line)) {
    const std::string_view content = CsvLineContent(line);
    if (content.empty()) continue;
    const CsvFields fields = SplitCsvFields(content);
    // The position of the matching header in `headers`, returned so that the caller knows which
    // form the table has; the first match wins.
    std::size_t form = 0;
    for (const CsvHeader& header : headers) {
      if (Matches(fields, header)) {
        m_columns = header;
        m_headerText = JoinColumns(header);
        return form;
      }
      ++form;
    }
    Fail("expected the header " + DescribeHeaders(headers) + ", found " + QuoteForMessage(content));
  }
  // A file of nothing but comments and blank lines also ends here.
  throw DataError(SourceName() + ": the file is empty (expected the header " +
                  DescribeHeaders(headers) + " and " + rowsNoun + ")");
}

bool CsvTableReader::NextRow(CsvFields& fields) {
  std::string_view line;
  while (m_lines.Next(line)) {
    const std::string_view content = CsvLineContent(line);
    if (content.empty()) continue;
    fields = SplitCsvFields(content);
    return true;
  }
  return false;
}

void CsvTableReader::ExpectColumns(const CsvFields& fields, const char* hint) const {
  const std::size_t expected = m_columns.size();
  if (fields.count == expected) return;
  // Columns are taken to be missing from the end: with two fields for three columns, m_columns[2]
  // is named. An empty field between commas counts as present and is left to Number.
  if (fields.count < expected) {
    Fail("the " + std::string(m_columns[fields.count]) + " column is missing (expected " +
         CountWord(expected) + " fields: " + m_headerText + ")");
  }
  Fail(std::to_string(fields.count) + " fields where " + CountWord(expected) + " " +
       (expected == 1 ? "is" : "are") + " expected (" + m_headerText +
       (hint != nullptr ? std::string("; ") + hint : std::string()) + ")");
}

double CsvTableReader::Number(std::string_view field, const char* what) const {
  // Checked before parsing so that an empty field is reported as missing rather than as a
  // malformed number.
  if (field.empty()) Fail(std::string("the ") + what + " is missing");
  double value = 0.0;
  const NumberStatus status = ParseFiniteDouble(field, value);
  if (status != NumberStatus::kOk) {
    Fail(std::string("the ") + what + " " + QuoteForMessage(field) + " " +
         DescribeNumberProblem(status));
  }
  return value;
}

}  // namespace Tavix::Host
