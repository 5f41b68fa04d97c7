// The look the host's SVG plots share, so that the report's plot and the calibration's plot read
// as one family: font size, ticks, line width and the colours of grid, frame and zero line.
//
//   svg += SvgLine(left, y, right, y, kGridColour, kThinLine);
#pragma once

namespace Tavix::Host {

/// Text size of labels and ticks, in SVG user units (pixels at 100 %).
inline constexpr double kFontSize = 13.0;
/// Length of a tick mark, and the gap between its end and its label.
inline constexpr double kTickLength = 6.0;
inline constexpr double kTickLabelGap = 4.0;
/// Width of grid lines, frames and ticks.
inline constexpr double kThinLine = 1.0;

inline constexpr const char* kGridColour = "#e4e4e4";
inline constexpr const char* kAxisColour = "#333333";
inline constexpr const char* kZeroLineColour = "#555555";

}  // namespace Tavix::Host
