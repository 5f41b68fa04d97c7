// A small table of text cells printed in aligned columns.
#include "host/text/TextTable.h"

#include <algorithm>

#include "host/text/TerminalText.h"

namespace Tavix::Host {
namespace {

/// Bytes 10xxxxxx continue a UTF-8 character.
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationBits = 0x80;

// Counts the bytes that start a character, so "µm", three bytes in UTF-8, has width 2.
std::size_t DisplayWidth(const std::string& text) {
  std::size_t width = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & kContinuationMask) != kContinuationBits) ++width;
  }
  return width;
}

}  // namespace

// Cells are escaped before they are stored, so Format measures the text it will print: a tab
// counts as the four characters of `\x09`.
void TextTable::AddRow(std::vector<std::string> cells) {
  for (std::string& cell : cells) cell = EscapeForTerminal(cell);
  m_rows.push_back(std::move(cells));
}

std::string TextTable::Format(std::size_t indent, std::size_t gap) const {
  std::vector<std::size_t> widths;
  for (const TextColumn& column : m_columns) widths.push_back(DisplayWidth(column.title));
  for (const std::vector<std::string>& row : m_rows) {
    // Cells beyond the last column have no width to update; putLine leaves them out too.
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
  }
  std::string text;
  const auto putLine = [&](const auto& cellAt) {
    std::string line(indent, ' ');
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
      const std::string& cell = cellAt(c);
      // Never wraps below zero: widths[c] is the maximum over the title and every row's cell, and
      // a missing cell has width 0.
      const std::size_t padding = widths[c] - DisplayWidth(cell);
      if (c > 0) line.append(gap, ' ');
      if (m_columns[c].alignment == Alignment::kRight) line.append(padding, ' ');
      line += cell;
      if (m_columns[c].alignment == Alignment::kLeft) line.append(padding, ' ');
    }
    // For a line of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + '\n';
  };
  putLine([this](std::size_t c) -> const std::string& { return m_columns[c].title; });
  static const std::string kEmpty;
  for (const std::vector<std::string>& row : m_rows) {
    putLine(
        [&row](std::size_t c) -> const std::string& { return c < row.size() ? row[c] : kEmpty; });
  }
  return text;
}

}  // namespace Tavix::Host
