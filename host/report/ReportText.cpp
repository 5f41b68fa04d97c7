// The calibration report as text for a person.
#include "host/report/ReportText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string_view>

#include "host/support/ConcurrentTasks.h"
#include "host/text/BufferedOutput.h"
#include "host/text/ChunkedFormatting.h"
#include "host/text/NumberText.h"
#include "host/text/ReportLayout.h"
#include "host/text/TerminalText.h"
#include "host/text/Wording.h"

namespace Tavix::Host {
namespace {

/// Spaces are copied in pieces of this fixed size (a longer run of them in several).
constexpr std::size_t kSpaceRun = 32;

/// Points from which the columns are measured on threads of their own.
constexpr std::size_t kParallelMeasureFrom = 65536;

/// One column of the points table: its title over right-aligned fixed-point numbers.
struct Column {
  const char* title;
  const std::vector<double> PointTable::*values;
  int decimals;
  bool plusSign;  // positive values are written with '+'
};

const Column kColumns[] = {
    {"raw [ns]", &PointTable::raws, kRawDecimals, false},
    {"reference m/z [Da]", &PointTable::referenceMasses, kMassDecimals, false},
    {"calibrated m/z [Da]", &PointTable::masses, kMassDecimals, false},
    {"error [ppm]", &PointTable::errorsPpm, kPpmDecimals, true},
};
constexpr std::size_t kColumnCount = std::size(kColumns);

/// Finite positive values of a '+' column carry the sign; markers of non-finite values do not.
bool HasPlusSign(const Column& column, double value) {
  return column.plusSign && value > 0.0 && std::isfinite(value);
}

std::size_t CellLength(const Column& column, double value) {
  NumberTextBuffer buffer;
  return FormatFixedInto(buffer, value, column.decimals).size() +
         (HasPlusSign(column, value) ? 1 : 0);
}

/// The widths of the table's columns, and whether a cell holds a non-finite marker.
struct TableLayout {
  std::array<std::size_t, kColumnCount> widths{};
  std::array<std::size_t, kColumnCount> cellEnds{};  // where each cell ends in a row
  std::size_t rowBound = 0;  // bytes a row can take at most, whatever the widths
  bool hasNonFinite = false;
  // Magnitudes below which a cell's text is sure to fit between the row's start and the cell's
  // end, so that it can be written in place (PutRow); 0 for none.
  std::array<double, kColumnCount> inPlaceBelow{};
};

/// The most integer digits a cell is written in place with: from 10^15 on the fixed form gives
/// way to scientific notation (kLargestFixedMagnitude).
constexpr int kMostInPlaceDigits = 15;

// Below 10^k the fixed form has at most k + 1 integer digits (rounding can carry into one more),
// so a text with a sign, a point and `decimals` decimals takes at most k + 3 + decimals bytes
// (k + 2 without decimals); the largest k that fits in `room` bytes gives the bound.
double InPlaceBound(std::size_t room, int decimals) {
  const int fixed = decimals > 0 ? decimals + 3 : 2;
  const int digits = std::min(static_cast<int>(room) - fixed, kMostInPlaceDigits);
  if (digits < 1) return 0.0;
  constexpr double kTen = 10.0;
  double bound = 1.0;
  for (int i = 0; i < digits; ++i) bound *= kTen;  // exact: powers of ten up to 10^22 are doubles
  return bound;
}

// A column is as wide as its longest cell. The fixed form's length grows with the magnitude
// among values of one sign bit (to_chars rounds exactly, so a larger magnitude never rounds to
// fewer integer digits, and the '+' goes with every positive value), so of those only the
// largest magnitude of each sign needs formatting. The other forms (scientific notation from
// kLargestFixedMagnitude on, the markers of nan and inf) have lengths of their own; they are
// formatted one by one.
struct ColumnMeasure {
  std::size_t width = 0;
  bool hasNonFinite = false;
};

// One column: the largest magnitudes of each sign in locals (a running maximum kept in memory
// would make each value wait for the store of the one before).
ColumnMeasure MeasureColumn(const Column& column, const std::vector<double>& values) {
  constexpr double kNone = -1.0;
  double widestClear = kNone;  // sign bit clear
  double widestSet = kNone;    // sign bit set
  ColumnMeasure measure;
  measure.width = std::strlen(column.title);
  for (const double value : values) {
    const double magnitude = std::fabs(value);
    if (magnitude < kLargestFixedMagnitude) {
      const bool set = std::signbit(value);
      widestSet = set ? std::max(widestSet, magnitude) : widestSet;
      widestClear = set ? widestClear : std::max(widestClear, magnitude);
    } else {
      measure.width = std::max(measure.width, CellLength(column, value));
      measure.hasNonFinite = measure.hasNonFinite || !std::isfinite(value);
    }
  }
  if (widestClear != kNone)
    measure.width = std::max(measure.width, CellLength(column, widestClear));
  if (widestSet != kNone) measure.width = std::max(measure.width, CellLength(column, -widestSet));
  return measure;
}

std::size_t SpacesBefore(std::size_t column) {
  return column > 0 ? kReportColumnGap : kReportIndent;
}

// The columns are measured side by side, each on a thread of its own for a long table.
TableLayout MeasureTable(const PointTable& points) {
  std::array<ColumnMeasure, kColumnCount> measures{};
  const auto measure = [&](std::size_t c) {
    measures[c] = MeasureColumn(kColumns[c], points.*kColumns[c].values);
  };
  if (points.size() >= kParallelMeasureFrom) {
    RunConcurrently(kColumnCount, measure);
  } else {
    for (std::size_t c = 0; c < kColumnCount; ++c) measure(c);
  }
  TableLayout layout;
  constexpr std::size_t kLongestCell = kNumberTextCapacity + 1;  // a number and its '+'
  // The '\n', and what a cell's last piece of spaces may write past the row (PutSpaces).
  layout.rowBound = kReportIndent + (kColumnCount - 1) * kReportColumnGap + 1 + kSpaceRun;
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    layout.widths[c] = measures[c].width;
    layout.hasNonFinite = layout.hasNonFinite || measures[c].hasNonFinite;
    layout.rowBound += std::max(layout.widths[c], kLongestCell);
    layout.cellEnds[c] = (c > 0 ? layout.cellEnds[c - 1] : 0) + SpacesBefore(c) + layout.widths[c];
    layout.inPlaceBelow[c] = InPlaceBound(layout.cellEnds[c], kColumns[c].decimals);
  }
  return layout;
}

constexpr char kSpaces[kSpaceRun + 1] = "                                ";
static_assert(kSpaces[kSpaceRun - 1] == ' ', "kSpaces holds kSpaceRun spaces");

/// Writes `count` spaces at `out` in pieces of kSpaceRun (the last one may write past them, up
/// to kSpaceRun - 1 bytes, which the row's room holds).
char* PutSpaces(char* out, std::size_t count) {
  for (;;) {
    std::memcpy(out, kSpaces, kSpaceRun);
    if (count <= kSpaceRun) return out + count;
    out += kSpaceRun;
    count -= kSpaceRun;
  }
}

/// `sign` and `text` right-aligned in `width`, after `spaces` spaces, written from `out` on.
char* PutCell(char* out, std::size_t spaces, std::size_t width, std::string_view sign,
              std::string_view text) {
  const std::size_t length = sign.size() + text.size();
  out = PutSpaces(out, spaces + (width > length ? width - length : 0));
  out = std::copy(sign.begin(), sign.end(), out);
  return std::copy(text.begin(), text.end(), out);
}

constexpr std::string_view kPlus = "+";
constexpr std::string_view kNoSign;

// Each row is formatted straight into the output: one Reserve for the row, no strings. The room
// reserved holds a row of the widest cells any number can give, whatever the widths. Every row
// is as long as the widths make it (no cell is wider than its column), so the row is first
// filled with spaces, then each number is made right before a run of spaces and copied, with
// spaces after it, in one fixed-size piece so that its text ends where its cell ends (the
// spaces after it land on spaces, or under the next cell); a longer text is copied as long as it
// is. Should a cell be wider than its column after all, the row is written again cell after
// cell, each as wide as its text needs, as a table of such widths is laid out.
void PutRowByCells(const PointTable& points, std::size_t index, const TableLayout& layout,
                   BufferedOutput& output) {
  char cell[kNumberTextCapacity + kSpaceRun];
  char* const cellText = cell + kNumberTextCapacity;  // the text ends here, spaces follow
  std::memcpy(cellText, kSpaces, kSpaceRun);
  char* const row = output.Reserve(layout.rowBound);
  const std::size_t rowLength = layout.cellEnds[kColumnCount - 1];
  PutSpaces(row, rowLength);
  bool fits = true;
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    const Column& column = kColumns[c];
    const double value = (points.*column.values)[index];
    char* first = PutFixedBefore(cellText, value, column.decimals);
    if (HasPlusSign(column, value)) *--first = '+';
    const auto length = static_cast<std::size_t>(cellText - first);
    if (length > layout.widths[c]) {
      fits = false;
    } else if (length <= kSpaceRun) {
      std::memcpy(row + layout.cellEnds[c] - length, first, kSpaceRun);
    } else {
      std::memcpy(row + layout.cellEnds[c] - length, first, length);
    }
  }
  char* out = row + rowLength;
  if (!fits) {
    NumberTextBuffer buffer;
    out = row;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      const Column& column = kColumns[c];
      const double value = (points.*column.values)[index];
      out = PutCell(out, SpacesBefore(c), layout.widths[c],
                    HasPlusSign(column, value) ? kPlus : kNoSign,
                    FormatFixedInto(buffer, value, column.decimals));
    }
  }
  *out++ = '\n';
  output.Commit(out);
}

// The usual row: the row is filled with spaces, then each number is written in place, ending
// where its cell ends (PutFixedBefore writes nothing but the text), so the row is written once
// and never read back: a cell made in a buffer of its own and copied waits at the copy for the
// bytes just stored. Only a value below its column's inPlaceBelow is written so, which keeps the
// text within the row however wide it is. A row with another value, or with a cell wider than its
// column (its text then ran into the cells before it, which are written after it), is written
// again by PutRowByCells.
void PutRow(const PointTable& points, std::size_t index, const TableLayout& layout,
            BufferedOutput& output) {
  char* const row = output.Reserve(layout.rowBound);
  const std::size_t rowLength = layout.cellEnds[kColumnCount - 1];
  PutSpaces(row, rowLength);
  for (std::size_t c = kColumnCount; c-- > 0;) {
    const Column& column = kColumns[c];
    const double value = (points.*column.values)[index];
    if (!(std::fabs(value) < layout.inPlaceBelow[c])) {
      PutRowByCells(points, index, layout, output);
      return;
    }
    char* const end = row + layout.cellEnds[c];
    char* first = PutFixedBefore(end, value, column.decimals);
    if (HasPlusSign(column, value)) *--first = '+';
    if (static_cast<std::size_t>(end - first) > layout.widths[c]) {
      PutRowByCells(points, index, layout, output);
      return;
    }
  }
  row[rowLength] = '\n';
  output.Commit(row + rowLength + 1);
}

// The rows are independent once the widths are known, so a long table is formatted in chunks
// on several threads; the text is the same as row after row.
void WriteTable(const PointTable& points, const TableLayout& layout, BufferedOutput& output) {
  char* out = output.Reserve(layout.rowBound);
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    out = PutCell(out, SpacesBefore(c), layout.widths[c], "", kColumns[c].title);
  }
  *out++ = '\n';
  output.Commit(out);
  FormatInChunks(
      points.size(),
      [&](std::size_t first, std::size_t last, BufferedOutput& piece) {
        for (std::size_t i = first; i < last; ++i) PutRow(points, i, layout, piece);
      },
      output);
}

std::string UnbiasedText(double value) {
  if (value == kUnbiasedDeviationUnavailable) return "-1 (cannot be formed)";
  return FormatFixed(value, kPpmDecimals) + " ppm";
}

}  // namespace

void WriteReportText(const CalibrationReport& report, std::ostream& out) {
  BufferedOutput output(out);
  const std::string indent(kReportIndent, ' ');
  std::string text = "Calibration report: " + EscapeForTerminal(report.source) + " (" +
                     CountOf(report.points.size(), "point", "points") + ")\n\n";
  text += ModelLine(report.model);
  text += std::string("Constants (") +
          (report.fitted ? "fitted by linear least squares" : "as given") + "):\n";
  text += ConstantLines(report.constants);
  text += "Chain (outermost first):\n";
  for (const std::string& level : report.chain) text += indent + level + "\n";
  text += "\nPoints (error = (calibrated - reference) / reference * 1e6):\n";
  output.Append(text);

  const TableLayout layout = MeasureTable(report.points);
  WriteTable(report.points, layout, output);

  const std::string used = std::to_string(report.degreesOfFreedomUsed);
  text = "\nDeviation of the errors from zero (divisor n - 1):\n";
  text += indent + "stdDev            = " + FormatFixed(report.stdDev, kMassDecimals) + " Da\n";
  text += indent + "stdDevPpm         = " + FormatFixed(report.stdDevPpm, kPpmDecimals) + " ppm\n";
  text += indent + "stdDevPpmUnbiased = " + UnbiasedText(report.stdDevPpmUnbiased) +
          "  (divisor n - k with k = " + used + " constants fitted, bias-corrected)\n";
  const bool figureNonFinite = !std::isfinite(report.stdDev) || !std::isfinite(report.stdDevPpm) ||
                               !std::isfinite(report.stdDevPpmUnbiased);
  if (layout.hasNonFinite || figureNonFinite) {
    text += "\nNot finite: " + std::string(kPlusInfinityText) + ", " +
            std::string(kMinusInfinityText) + " and " + std::string(kNotANumberText) +
            " above stand for figures that are not finite numbers.\n";
  }
  output.Append(text);
  output.Flush();
}

std::string FormatReportText(const CalibrationReport& report) {
  std::ostringstream text;
  WriteReportText(report, text);
  return text.str();
}

}  // namespace Tavix::Host
