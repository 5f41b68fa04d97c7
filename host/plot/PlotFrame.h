// The plot area of an error plot (ppm error against reference m/z): where data go in pixels, the
// error axis's range, and what is drawn around the data (grid, ticks, frame, zero line, axis
// labels), one form for the report's plot and the calibration's.
//
// clang-format off
//   PlotFrame frame{90, 770, 60, 430, xTicks.lower, xTicks.upper, yTicks.lower, yTicks.upper};
//   for (double mass : xTicks.values) svg += XGridLine(frame, mass);
//   svg += FrameBox(frame);
//   svg += SvgDot(frame.X(118.086), frame.Y(-0.4), kPointColour, "m/z 118.086: -0.400 ppm");
// clang-format on
#pragma once

#include "host/plot/PlotAxis.h"

#include <cfloat>
#include <string>

namespace Tavix::Host {

/// The plot area in pixels and the data ranges its edges stand for (y grows downwards).
struct PlotFrame {
  double left = 0.0;
  double right = 0.0;
  double top = 0.0;
  double bottom = 0.0;
  double massLow = 0.0;    // at `left`, Da
  double massHigh = 0.0;   // at `right`, Da
  double errorLow = 0.0;   // at `bottom`, ppm
  double errorHigh = 0.0;  // at `top`, ppm

  /// Data to pixels; ranges up to the largest double map without overflow.
  double X(double mass) const;
  double Y(double errorPpm) const;
};

/// The smallest half-height of the error axis: a perfect calibration still gets a readable axis.
inline constexpr double kMinimumErrorRangePpm = 0.5;
/// The largest: an eighth of the largest double, so that the axis's whole range and its ends
/// rounded out to whole ticks stay finite. Errors beyond it are drawn at the edge, as infinite
/// ones are.
inline constexpr double kMaximumErrorRangePpm = DBL_MAX / 8.0;

/// The half-height of a symmetric error axis that holds errors up to `largestErrorPpm` and a
/// band of `bandPpm` (both finite magnitudes) with room above them, within the two limits above.
double ErrorAxisHalfHeight(double largestErrorPpm, double bandPpm);

/// The grid line of an x (m/z) or y (error) tick value, across the plot area.
std::string XGridLine(const PlotFrame& frame, double mass);
std::string YGridLine(const PlotFrame& frame, double errorPpm);
/// A tick mark outside the frame and its label with `decimals` decimals: below the bottom edge
/// for m/z, left of the left edge for errors.
std::string XTick(const PlotFrame& frame, double mass, int decimals);
std::string YTick(const PlotFrame& frame, double errorPpm, int decimals);
/// The frame around the plot area.
std::string FrameBox(const PlotFrame& frame);
/// The line of zero error, `width` wide.
std::string ZeroLine(const PlotFrame& frame, double width);
/// "reference m/z [Da]" centred under the plot area on `baseline`; "mass error [ppm]" turned up
/// beside it, kYLabelFromLeft from the canvas's left edge.
std::string XAxisLabel(const PlotFrame& frame, double baseline);
std::string YAxisLabel(const PlotFrame& frame);

/// What surrounds the data of one panel of a two-panel plot: `heading` in bold above its left
/// corner, the grid and ticks of `xTicks` and `yTicks`, the zero line `zeroLineWidth` wide, the
/// frame and the error axis's label.
std::string PanelAround(const PlotFrame& frame, const AxisTicks& xTicks, const AxisTicks& yTicks,
                        const std::string& heading, double zeroLineWidth);

}  // namespace Tavix::Host
