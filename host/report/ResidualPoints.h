// The points layer of the residual plot: each point as a dot, or, for many points, their density.
//
// clang-format off
//   const PlotFrame frame{90, 770, 60, 430, xTicks.lower, xTicks.upper, yTicks.lower, yTicks.upper};
//   const DrawnPoints drawn = DrawResidualPoints(report.points, frame);
//   svg += drawn.svg;  // and drawn.within, drawn.beyond, ... for the legend
// clang-format on
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/plot/PlotFrame.h"
#include "host/report/CalibrationReport.h"

namespace Tavix::Host {

/// Up to this many points each is drawn as a dot with its own tooltip; above it the points are
/// drawn as their density in square cells of kDensityCellSize pixels, a few paths whatever their
/// number, so that the image stays small and quick to load (a dot costs about 120 bytes).
inline constexpr std::size_t kMaxSinglyDrawnPoints = 2000;
/// Side of a density cell, in pixels.
inline constexpr double kDensityCellSize = 4.0;
/// Shades of a density: a cell's opacity is one of this many steps from kLightestDensityOpacity
/// (one point, which must stay visible: it may be the outlier a reader looks for) to 1 (the
/// fullest cell), by the logarithm of its count against the fullest cell's.
inline constexpr int kDensityShades = 8;
inline constexpr double kLightestDensityOpacity = 0.3;

/// Where a point is drawn.
enum class PointClass {
  kWithin,      // a dot in kPointColour: |error| <= kLargeErrorPpm
  kBeyond,      // a dot in kSetApartColour: |error| > kLargeErrorPpm
  kAbove,       // +inf or above the axis: a triangle on the top edge, pointing up
  kBelow,       // -inf or below the axis: a triangle on the bottom edge, pointing down
  kNotANumber,  // NaN: a hollow diamond on the top edge
};

/// The mark of a point of `pointClass` at (x, y): a dot (a square cell's size in the density
/// form) or an edge marker whose tip is at (x, y). `tooltip` becomes its <title> when not empty.
std::string PointMark(PointClass pointClass, double x, double y, bool density,
                      const std::string& tooltip);

/// What the points layer drew, for the legend.
struct DrawnPoints {
  std::string svg;
  bool density = false;      // drawn as a density, not dot by dot
  std::size_t within = 0;    // |error| <= kLargeErrorPpm
  std::size_t beyond = 0;    // finite, |error| > kLargeErrorPpm, within the axis
  std::size_t offScale = 0;  // not finite or beyond the axis: drawn at its edge with a marker
  bool offScaleAllNotFinite = true;  // every off-scale point is ±inf or NaN
};

/// Draws every point with a finite reference mass. A finite error inside the frame is a dot (or
/// counts in its density cell) in the colour of its class; +inf and errors above the frame are an
/// upward triangle on the top edge, -inf and errors below it a downward one on the bottom edge,
/// NaN a hollow diamond on the top edge, so that no coordinate is ever non-finite. Dots and
/// markers carry a tooltip ("m/z 118.086: -0.008 ppm"); in the density form each cell and each
/// edge marker stands for all its points.
DrawnPoints DrawResidualPoints(const PointTable& points, const PlotFrame& frame);

}  // namespace Tavix::Host
