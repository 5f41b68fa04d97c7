// The look the host's SVG plots share, so that the report's plot and the calibration's plot read
// as one family: canvas width and side margins, fonts, ticks, line width, the colours of grid,
// frame and zero line, and the dots and colours of the points.
//
//   svg += SvgLine(left, y, right, y, kGridColour, kThinLine);
#pragma once

namespace Tavix::Host {

/// Canvas width and the margins beside the plot area, in SVG user units (pixels at 100 %).
inline constexpr double kCanvasWidth = 800.0;
inline constexpr double kMarginLeft = 90.0;
inline constexpr double kMarginRight = 30.0;
/// The error axis's label stands a quarter of the left margin in from the edge.
inline constexpr double kYLabelFromLeft = kMarginLeft / 4.0;

/// Text size of labels and ticks, and of a plot's title.
inline constexpr double kFontSize = 13.0;
inline constexpr double kTitleFontSize = 16.0;
/// A third of the font size lowers a baseline to centre the digits on a line or a mark.
inline constexpr double kBaselineToCentre = kFontSize / 3.0;
/// Length of a tick mark, and the gap between its end and its label.
inline constexpr double kTickLength = 6.0;
inline constexpr double kTickLabelGap = 4.0;
/// Width of grid lines, frames and ticks.
inline constexpr double kThinLine = 1.0;

inline constexpr const char* kGridColour = "#e4e4e4";
inline constexpr const char* kAxisColour = "#333333";
inline constexpr const char* kZeroLineColour = "#555555";

/// A point is a dot of this radius.
inline constexpr double kDotRadius = 4.5;
/// The points' colours: those that count (within the warning threshold, used by the fit), those
/// set apart (beyond it, excluded), and the markers of points off the scale.
inline constexpr const char* kPointColour = "#1f4e9a";
inline constexpr const char* kSetApartColour = "#c0392b";
inline constexpr const char* kOffScaleColour = "#7b241c";

}  // namespace Tavix::Host
