// The calibration report as text for a person.
#include "host/ReportText.h"

#include <algorithm>
#include <array>

#include "host/NumberText.h"
#include "host/ReportWarnings.h"

namespace Tavix::Host {
namespace {

/// Decimals of the table: flight times to 0.1 ps, masses to 1 µDa, errors to 0.001 ppm, finer
/// than anything the sample's noise of about 1 ppm resolves.
constexpr int kRawDecimals = 4;
constexpr int kMassDecimals = 6;
constexpr int kPpmDecimals = 3;
/// Spaces between table columns, and before the first.
constexpr std::size_t kColumnGap = 3;
constexpr std::size_t kIndent = 2;
// Rows are brace-initialised arrays of this size: a cell too many does not compile, but a missing
// one silently becomes an empty string.
constexpr std::size_t kTableColumns = 4;

using TableRow = std::array<std::string, kTableColumns>;

// FormatFixed writes the minus sign itself, so only the plus is added here. The test is on the
// unrounded value: 0.0001 with 3 decimals gives "+0.000", while an exact zero gets no sign.
std::string SignedFixed(double value, int decimals) {
  const std::string text = FormatFixed(value, decimals);
  return value > 0.0 ? "+" + text : text;
}

// The size test comes first because the sizes are unsigned: for a text wider than the column,
// width - text.size() would wrap to a huge count.
std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Takes two passes, since no row can be padded until the widest cell of each column is known.
// Widths count bytes, so columns line up only while the cells are ASCII.
std::string FormatTable(const std::vector<TableRow>& rows) {
  std::array<std::size_t, kTableColumns> widths{};
  for (const TableRow& row : rows) {
    for (std::size_t c = 0; c < kTableColumns; ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string text;
  for (const TableRow& row : rows) {
    text += std::string(kIndent, ' ');
    for (std::size_t c = 0; c < kTableColumns; ++c) {
      if (c > 0) text += std::string(kColumnGap, ' ');
      text += PadLeft(row[c], widths[c]);
    }
    text += '\n';
  }
  return text;
}

// The exact comparison suits a marker value, not a computed one. The unit is added here rather
// than by the caller because the marker text has none.
std::string UnbiasedText(double value) {
  if (value == kUnbiasedDeviationUnavailable) return "-1 (cannot be formed)";
  return FormatFixed(value, kPpmDecimals) + " ppm";
}

}  // namespace

std::string FormatReportText(const CalibrationReport& report) {
  const std::size_t n = report.points.size();
  std::string text =
      "Calibration report: " + report.source + " (" + std::to_string(n) + " points)\n\n";
  text += "Model:  " + ModelName(report.model) + ", " + LawFormula(report.model) +
          "  (t: flight time in ns, m: m/z in Da)\n";
  text += std::string("Constants (") +
          (report.fitted ? "fitted by linear least squares" : "as given") + "):\n";
  // Printed names count from 1 while ConstantUnit takes the index from 0, so c1 is constants[0].
  for (std::size_t j = 0; j < report.constants.size(); ++j) {
    text += std::string(kIndent, ' ') + "c" + std::to_string(j + 1) + " = " +
            FormatShortest(report.constants[j]) + " " + ConstantUnit(j) + "\n";
  }
  text += "Chain (outermost first):\n";
  for (const std::string& level : report.chain) text += std::string(kIndent, ' ') + level + "\n";

  std::vector<TableRow> rows;
  // The headings go in as an ordinary row so that they count towards the widths: "raw [ns]" has 8
  // characters and "16399.2000" has 10, so the heading gets two spaces of padding.
  rows.push_back({"raw [ns]", "reference m/z [Da]", "calibrated m/z [Da]", "error [ppm]"});
  for (const PointResult& point : report.points) {
    // The cells must stay in the order of the headings above; nothing else ties a value to its
    // column.
    rows.push_back(
        {FormatFixed(point.raw, kRawDecimals), FormatFixed(point.referenceMass, kMassDecimals),
         FormatFixed(point.mass, kMassDecimals), SignedFixed(point.errorPpm, kPpmDecimals)});
  }
  text += "\nPoints (error = (calibrated - reference) / reference * 1e6):\n";
  text += FormatTable(rows);

  const std::string used = std::to_string(report.degreesOfFreedomUsed);
  text += "\nDeviation of the errors from zero (divisor n - 1):\n";
  text += std::string(kIndent, ' ') +
          "stdDev            = " + FormatFixed(report.stdDev, kMassDecimals) + " Da\n";
  text += std::string(kIndent, ' ') +
          "stdDevPpm         = " + FormatFixed(report.stdDevPpm, kPpmDecimals) + " ppm\n";
  text += std::string(kIndent, ' ') +
          "stdDevPpmUnbiased = " + UnbiasedText(report.stdDevPpmUnbiased) +
          "  (divisor n - k with k = " + used + " constants fitted, bias-corrected)\n";
  return text;
}

}  // namespace Tavix::Host
