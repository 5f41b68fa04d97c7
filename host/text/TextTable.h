// A small table of text cells printed in aligned columns, for reports of a few hundred rows.
//
//   TextTable table({{"name", Alignment::kLeft}, {"m/z [Da]", Alignment::kRight}});
//   table.AddRow({"betaine", "118.086255"});
//   out << table.Format(2, 3);  // indent 2, 3 spaces between columns
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Tavix::Host {

enum class Alignment { kLeft, kRight };

struct TextColumn {
  std::string title;
  Alignment alignment = Alignment::kRight;
};

class TextTable {
 public:
  explicit TextTable(std::vector<TextColumn> columns) : m_columns(std::move(columns)) {}
  /// One cell per column; missing cells are empty. Cells may hold any text: what a terminal
  /// would act on is escaped (EscapeForTerminal).
  void AddRow(std::vector<std::string> cells);
  /// The titles and the rows, every column as wide as its widest cell (in UTF-8 characters),
  /// lines ending in '\n' without trailing spaces.
  std::string Format(std::size_t indent, std::size_t gap) const;

 private:
  std::vector<TextColumn> m_columns;
  std::vector<std::vector<std::string>> m_rows;
};

}  // namespace Tavix::Host
