// The rules shared by every input table of the host: CSV lines with '#' comments, a header that
// names the columns, and one-line messages "<file>:<line>: <what is wrong>".
//
//   CsvTableReader table(source, "peaks.csv");
//   const std::size_t form = table.ReadHeader({{"raw"}, {"raw", "intensity"}}, "peaks");
//   CsvFields fields;
//   while (table.NextRow(fields)) {
//     table.ExpectColumns(fields);
//     double raw = table.Number(fields.field[0], "raw value");
//   }
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/io/ByteSource.h"
#include "host/io/LineReader.h"

namespace Tavix::Host {

/// The fields of one line, trimmed of spaces and tabs: the first kMaxFields of them, and how many
/// the line has in all.
struct CsvFields {
  static constexpr std::size_t kMaxFields = 4;
  std::array<std::string_view, kMaxFields> field;
  std::size_t count = 0;
  /// The fields' numbers, when CsvTableReader read them already (numbersRead): a table of
  /// numbers in its plain form, "<number>,<number>" without blanks or comment, reads each line
  /// in one pass.
  std::array<double, kMaxFields> number{};
  bool numbersRead = false;
};

/// What a table's columns hold.
enum class CsvColumns {
  kText,     // anything: the fields are split, and read by the caller
  kNumbers,  // numbers only: a line in the plain form is read at once (CsvFields::number)
};

/// A line without its comment ('#' to the end) and without spaces and tabs around it; empty for a
/// blank or comment line.
std::string_view CsvLineContent(std::string_view line);

/// Splits content at ','; no quoting (no field of the host's tables holds a comma).
CsvFields SplitCsvFields(std::string_view content);

/// One accepted header: its column names in order.
using CsvHeader = std::vector<std::string_view>;

/// The rows of a table after its header: how a line becomes fields, and the checks of a row
/// against the header's columns. Where the lines come from, and so which line a failure names,
/// is the derived class's (Fail).
class CsvRows {
 public:
  virtual ~CsvRows() = default;

  /// The fields of `line`; false for a blank or comment line.
  bool ReadLine(std::string_view line, CsvFields& fields) const;
  /// Fails unless the row has exactly the header's columns: "the reference column is missing
  /// (expected two fields: raw,reference)", "3 fields where two are expected (raw,reference)".
  /// `hint`, when given, is added to the second form (what a field cannot hold).
  void ExpectColumns(const CsvFields& fields, const char* hint = nullptr) const {
    if (fields.count != m_columns.size()) FailColumns(fields, hint);
  }
  /// A finite number, or a failure "the <what> is missing" / "the <what> '<text>' is not a
  /// number" (or not finite, or out of range).
  double Number(std::string_view field, const char* what) const;
  /// Number of the field `column` of a row with the header's columns, read already or now.
  double Number(const CsvFields& fields, std::size_t column, const char* what) const {
    return fields.numbersRead ? fields.number[column] : Number(fields.field[column], what);
  }
  /// Throws for the current line; `message` says what is wrong, the derived class adds where.
  [[noreturn]] void Fail(const std::string& message) const {
    Throw(message);
    std::terminate();  // not reached: Throw throws
  }

 protected:
  CsvRows() = default;
  CsvRows(const CsvRows&) = default;
  CsvRows& operator=(const CsvRows&) = default;
  /// Takes the columns of the header found.
  void TakeColumns(const CsvHeader& columns, CsvColumns kind);
  /// Throws the failure `message` of the current line.
  virtual void Throw(const std::string& message) const = 0;

 private:
  [[noreturn]] void FailColumns(const CsvFields& fields, const char* hint) const;

  CsvColumns m_kind = CsvColumns::kText;
  CsvHeader m_columns;
  std::string m_headerText;  // the columns joined with ',' for messages
};

/// A table read row by row from a source: the header first, then each line with content. Every
/// message names the source and the line.
class CsvTableReader final : public CsvRows {
 public:
  CsvTableReader(ByteSource& source, std::string sourceName);

  /// Reads up to the first line with content, which must be one of `headers`; returns its index
  /// and takes its columns for the rows. `rowsNoun` ("points") completes the message for a text
  /// without content: "<file>: the file is empty (expected the header 'raw,reference' and points)".
  /// `columns` says whether every column holds a number.
  std::size_t ReadHeader(std::initializer_list<CsvHeader> headers, const char* rowsNoun,
                         CsvColumns columns);
  /// The fields of the next line with content; false at the end of the text.
  bool NextRow(CsvFields& fields);

  std::size_t LineNumber() const { return m_lines.LineNumber(); }
  const std::string& SourceName() const { return m_lines.SourceName(); }
  /// Throws DataError "<file>:<line>: <message>" for any line.
  [[noreturn]] void FailAt(std::size_t line, const std::string& message) const {
    m_lines.FailAt(line, message);
  }
  /// The lines' ReadAhead and ReadRest (LineReader.h): for a caller that reads the rows on its own
  /// after the header.
  bool ReadAhead(std::size_t count) { return m_lines.ReadAhead(count); }
  std::size_t ReadRest(char* buffer, std::size_t capacity) {
    return m_lines.ReadRest(buffer, capacity);
  }

 private:
  /// Throws DataError "<file>:<line>: <message>" for the current line.
  void Throw(const std::string& message) const override { m_lines.FailAtLine(message); }

  LineReader m_lines;
};

/// "'raw' or 'raw,intensity'": the accepted headers as a message names them.
std::string DescribeHeaders(std::initializer_list<CsvHeader> headers);

/// "out of memory while reading the <rowsNoun>": the message of a table read that ran out.
std::string OutOfMemoryMessage(const char* rowsNoun);

/// The rows of a whole table: the header (one of `headers`), then `readRow(table, fields, form)`
/// for every line with content, `form` being the index of the header found; the rows it returns
/// are kept in order. Running out of memory fails with one line "<file>:<line>: out of memory
/// while reading the <rowsNoun>".
template <class Row, class ReadRow>
std::vector<Row> ReadCsvRows(ByteSource& source, const std::string& sourceName,
                             std::initializer_list<CsvHeader> headers, const char* rowsNoun,
                             CsvColumns columns, ReadRow&& readRow) {
  CsvTableReader table(source, sourceName);
  std::vector<Row> rows;
  try {
    const std::size_t form = table.ReadHeader(headers, rowsNoun, columns);
    CsvFields fields;
    while (table.NextRow(fields)) rows.push_back(readRow(table, fields, form));
  } catch (const std::bad_alloc&) {
    // What was read is given back before the message is made.
    std::vector<Row>().swap(rows);
    table.Fail(OutOfMemoryMessage(rowsNoun));
  }
  return rows;
}

}  // namespace Tavix::Host
