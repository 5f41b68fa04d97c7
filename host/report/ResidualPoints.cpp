// The points layer of the residual plot.
#include "host/report/ResidualPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "host/plot/PlotStyle.h"
#include "host/plot/SvgWriting.h"
#include "host/text/NumberText.h"
#include "host/text/ReportLayout.h"
#include "host/text/Wording.h"

namespace Tavix::Host {
namespace {

/// Edge markers: half the base and the height of a triangle, half the diagonal of a diamond.
constexpr double kMarkerHalfWidth = 5.0;
constexpr double kMarkerHeight = 9.0;
// Outline of the hollow diamond; the triangles are filled and have none.
constexpr double kMarkerStrokeWidth = 1.0;
/// Half the side of the square that stands for a density in the legend: two cells wide.
constexpr double kDensitySwatchHalfSide = kDensityCellSize;

// The order of the tests matters. NaN fails each comparison and would end up as kWithin if it were
// not caught first. The axis is tested before the warning limit, so an error past both is an edge
// marker and not a kBeyond dot. An error exactly on an axis bound still counts as on the scale.
PointClass Classify(double errorPpm, const PlotFrame& frame) {
  if (std::isnan(errorPpm)) return PointClass::kNotANumber;
  if (errorPpm > frame.errorHigh) return PointClass::kAbove;
  if (errorPpm < frame.errorLow) return PointClass::kBelow;
  return std::fabs(errorPpm) > kLargeErrorPpm ? PointClass::kBeyond : PointClass::kWithin;
}

// Must name the same classes as kEdgeClasses in DrawAsDensity, which looks up its edge lists by
// them.
bool IsOnEdge(PointClass pointClass) {
  return pointClass == PointClass::kAbove || pointClass == PointClass::kBelow ||
         pointClass == PointClass::kNotANumber;
}

/// Where the mark of a point goes: its place, or the edge for one that is off the scale.
double MarkY(PointClass pointClass, double errorPpm, const PlotFrame& frame) {
  // The edge classes return without using errorPpm, which may be infinite or NaN for them.
  switch (pointClass) {
    case PointClass::kAbove:
    case PointClass::kNotANumber:
      return frame.top;
    case PointClass::kBelow:
      return frame.bottom;
    case PointClass::kWithin:
    case PointClass::kBeyond:
      break;
  }
  // Classify has already placed these errors within the axis; the clamp keeps the mark inside the
  // plot even if the conversion to pixels rounds past an edge.
  return std::clamp(frame.Y(errorPpm), frame.top, frame.bottom);
}

std::string ErrorText(double errorPpm) {
  if (std::isnan(errorPpm)) return "not a number";
  if (std::isinf(errorPpm)) return errorPpm > 0 ? "+inf ppm" : "-inf ppm";
  return FormatFixed(errorPpm, kPpmDecimals) + " ppm";
}

std::string Tooltip(const PointResult& point) {
  return "m/z " + FormatShortest(point.referenceMass) + ": " + ErrorText(point.errorPpm);
}

// Leaves out the same points as the count in DrawResidualPoints and classifies them the same way,
// so the legend's numbers match the marks.
void DrawDotByDot(const PointTable& points, const PlotFrame& frame, DrawnPoints& drawn) {
  for (const PointResult& point : points) {
    if (!std::isfinite(point.referenceMass)) continue;
    const PointClass pointClass = Classify(point.errorPpm, frame);
    drawn.svg += PointMark(pointClass, frame.X(point.referenceMass),
                           MarkY(pointClass, point.errorPpm, frame), false, Tooltip(point));
  }
}

/// Counts of points per cell, row by row, for one class.
struct DensityGrid {
  std::size_t columns = 0;
  std::size_t rows = 0;
  // Holds columns * rows entries; the cell at (row, column) is at row * columns + column.
  std::vector<std::uint32_t> counts;
};

// Pixel 101 with origin 90 gives 11 / 4 = 2.75, so cell 2. A pixel exactly on the far edge would
// fall one past the end and is pulled back into the last cell. `cells` must be at least 1, or
// cells - 1 wraps round.
std::size_t CellIndex(double pixel, double origin, std::size_t cells) {
  const double cell = std::floor((pixel - origin) / kDensityCellSize);
  // Written as a negation so that NaN goes to cell 0 along with negative values; converting either
  // to an unsigned integer would be undefined.
  if (!(cell > 0.0)) return 0;
  return std::min(static_cast<std::size_t>(cell), cells - 1);
}

/// One <path> per shade, of every cell at that shade.
void DrawDensity(const DensityGrid& grid, const PlotFrame& frame, const char* colour,
                 std::string& svg) {
  // Dereferencing the result needs a grid with at least one cell, which DrawAsDensity ensures.
  const std::uint32_t fullest = *std::max_element(grid.counts.begin(), grid.counts.end());
  if (fullest == 0) return;
  const double logFullest = std::log(static_cast<double>(fullest));
  std::vector<std::string> paths(kDensityShades);
  // The square in relative moves, so each cell adds only its own starting corner to the path.
  const std::string cellShape = "h" + SvgNumber(kDensityCellSize) + "v" +
                                SvgNumber(kDensityCellSize) + "h-" + SvgNumber(kDensityCellSize) +
                                "z";
  for (std::size_t row = 0; row < grid.rows; ++row) {
    for (std::size_t column = 0; column < grid.columns; ++column) {
      const std::uint32_t count = grid.counts[row * grid.columns + column];
      if (count == 0) continue;
      // Shade 1 for a single point, kDensityShades for the fullest cell, logarithmic between.
      const double share = fullest > 1 ? std::log(static_cast<double>(count)) / logFullest : 1.0;
      // Gives a zero-based index into paths. With a fullest cell of 1000, a cell of 10 has share
      // 1/3, and 1/3 * 7 = 2.33 rounds to 2.
      const auto shade = static_cast<std::size_t>(std::lround(share * (kDensityShades - 1)));
      paths[shade] += "M" + SvgNumber(frame.left + static_cast<double>(column) * kDensityCellSize) +
                      " " + SvgNumber(frame.top + static_cast<double>(row) * kDensityCellSize) +
                      cellShape;
    }
  }
  for (std::size_t shade = 0; shade < paths.size(); ++shade) {
    if (paths[shade].empty()) continue;
    // Index 0 gives 0.3, index 2 gives 0.3 + 0.7 * 2 / 7 = 0.5 and index 7 gives 1.
    const double opacity = kLightestDensityOpacity + (1.0 - kLightestDensityOpacity) *
                                                         static_cast<double>(shade) /
                                                         (kDensityShades - 1);
    svg += "<path fill=\"" + std::string(colour) + "\" fill-opacity=\"" + SvgNumber(opacity) +
           "\" d=\"" + paths[shade] + "\"/>\n";
  }
}

// One pass sorts the points into two cell grids and the edge columns; the drawing comes after it,
// since a shade needs the fullest cell's final count.
void DrawAsDensity(const PointTable& points, const PlotFrame& frame, DrawnPoints& drawn) {
  DensityGrid grid;
  // Rounded up so that a partly covered last column or row has a cell too: a height of 370 gives
  // 92.5, so 93 rows. The minimum of 1 keeps CellIndex and DrawDensity valid for a plot area
  // without extent.
  grid.columns = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::ceil((frame.right - frame.left) / kDensityCellSize)));
  grid.rows = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::ceil((frame.bottom - frame.top) / kDensityCellSize)));
  grid.counts.assign(grid.columns * grid.rows, 0);
  // Copied while the counts are still zero. Both grids share their dimensions, so one index serves
  // either of them.
  DensityGrid beyond = grid;
  // The edge markers of one column and class stand for all their points: the first one's
  // tooltip, and a count.
  struct EdgeColumn {
    std::size_t count = 0;
    std::string firstTooltip;
  };
  // A class's position here is the first index into edges.
  const PointClass kEdgeClasses[] = {PointClass::kAbove, PointClass::kBelow,
                                     PointClass::kNotANumber};
  std::vector<std::vector<EdgeColumn>> edges(std::size(kEdgeClasses),
                                             std::vector<EdgeColumn>(grid.columns));
  for (const PointResult& point : points) {
    if (!std::isfinite(point.referenceMass)) continue;
    const PointClass pointClass = Classify(point.errorPpm, frame);
    const std::size_t column = CellIndex(frame.X(point.referenceMass), frame.left, grid.columns);
    if (IsOnEdge(pointClass)) {
      // The search always finds its class, because IsOnEdge accepts just these three; a miss would
      // index past the end of edges.
      const std::size_t kind = static_cast<std::size_t>(
          std::find(std::begin(kEdgeClasses), std::end(kEdgeClasses), pointClass) -
          std::begin(kEdgeClasses));
      EdgeColumn& edge = edges[kind][column];
      // The text is formatted once per column and class, not for every point.
      if (edge.count++ == 0) edge.firstTooltip = Tooltip(point);
      continue;
    }
    const std::size_t row = CellIndex(frame.Y(point.errorPpm), frame.top, grid.rows);
    DensityGrid& target = pointClass == PointClass::kBeyond ? beyond : grid;
    ++target.counts[row * grid.columns + column];
  }
  // Points beyond the limit go on top, where the others cannot cover them. Each grid is shaded
  // against its own fullest cell, so equal opacity in the two colours need not mean equal counts.
  DrawDensity(grid, frame, kPointColour, drawn.svg);
  DrawDensity(beyond, frame, kSetApartColour, drawn.svg);
  for (std::size_t kind = 0; kind < edges.size(); ++kind) {
    for (std::size_t column = 0; column < grid.columns; ++column) {
      const EdgeColumn& edge = edges[kind][column];
      if (edge.count == 0) continue;
      // Three points in one column read as the first one's tooltip followed by "and 2 more points
      // here".
      const std::string tooltip =
          edge.count == 1 ? edge.firstTooltip
                          : edge.firstTooltip + " and " +
                                CountOf(edge.count - 1, "more point", "more points") + " here";
      // The marker sits at the centre of its column, which can lie past the frame when the last
      // column is only partly covered, hence the limit at frame.right below. The 0.0 passed to
      // MarkY is a filler that edge classes ignore.
      const double x = frame.left + (static_cast<double>(column) + 0.5) * kDensityCellSize;
      drawn.svg += PointMark(kEdgeClasses[kind], std::min(x, frame.right),
                             MarkY(kEdgeClasses[kind], 0.0, frame), false, tooltip);
    }
  }
}

}  // namespace

std::string PointMark(PointClass pointClass, double x, double y, bool density,
                      const std::string& tooltip) {
  const std::string title = tooltip.empty() ? "" : "<title>" + EscapeXml(tooltip) + "</title>";
  // With a title the element stays open, so each branch that uses `close` must add its own end
  // tag; without one the element closes itself.
  const std::string close = title.empty() ? "/>\n" : ">" + title;
  const std::string w = SvgNumber(kMarkerHalfWidth);
  const std::string h = SvgNumber(kMarkerHeight);
  switch (pointClass) {
    case PointClass::kWithin:
    case PointClass::kBeyond: {
      const char* colour = pointClass == PointClass::kWithin ? kPointColour : kSetApartColour;
      if (density) {
        const double half = kDensitySwatchHalfSide;
        return "<rect x=\"" + SvgNumber(x - half) + "\" y=\"" + SvgNumber(y - half) +
               "\" width=\"" + SvgNumber(2 * half) + "\" height=\"" + SvgNumber(2 * half) +
               "\" fill=\"" + colour + "\"" + close + (title.empty() ? "" : "</rect>\n");
      }
      // SvgDot takes the plain tooltip, not the <title> element built above.
      return SvgDot(x, y, colour, tooltip);
    }
    case PointClass::kAbove:
    case PointClass::kBelow: {
      // The tip on the edge, the base inside the plot.
      const std::string base = pointClass == PointClass::kAbove ? h : "-" + h;
      return "<path d=\"M" + SvgNumber(x) + " " + SvgNumber(y) + "l" + w + " " + base + "h-" +
             SvgNumber(2 * kMarkerHalfWidth) + "z\" fill=\"" + kOffScaleColour + "\"" + close +
             (title.empty() ? "" : "</path>\n");
    }
    case PointClass::kNotANumber:
      // From the tip at (x, y) the path runs to (x + 5, y + 5), (x, y + 10) and (x - 5, y + 5),
      // then closes, so the diamond hangs below the top edge.
      return "<path d=\"M" + SvgNumber(x) + " " + SvgNumber(y) + "l" + w + " " + w + "l-" + w +
             " " + w + "l-" + w + " -" + w + "z\" fill=\"white\" stroke=\"" + kOffScaleColour +
             "\" stroke-width=\"" + SvgNumber(kMarkerStrokeWidth) + "\"" + close +
             (title.empty() ? "" : "</path>\n");
  }
  return {};
}

// Counts the classes in a first pass, the same way for both forms, then hands over to one of the
// two drawing functions, which append to drawn.svg.
DrawnPoints DrawResidualPoints(const PointTable& points, const PlotFrame& frame) {
  DrawnPoints drawn;
  for (const PointResult& point : points) {
    if (!std::isfinite(point.referenceMass)) continue;
    const PointClass pointClass = Classify(point.errorPpm, frame);
    if (pointClass == PointClass::kWithin) {
      ++drawn.within;
    } else if (pointClass == PointClass::kBeyond) {
      ++drawn.beyond;
    } else {
      ++drawn.offScale;
      // One finite error off the axis is enough to clear the flag. It starts as true, so it means
      // something only when offScale is above 0.
      if (std::isfinite(point.errorPpm)) drawn.offScaleAllNotFinite = false;
    }
  }
  // Measured on the whole table, including points skipped for a non-finite mass: 2000 entries are
  // still drawn as dots, 2001 as a density.
  drawn.density = points.size() > kMaxSinglyDrawnPoints;
  if (drawn.density) {
    DrawAsDensity(points, frame, drawn);
  } else {
    DrawDotByDot(points, frame, drawn);
  }
  return drawn;
}

}  // namespace Tavix::Host
