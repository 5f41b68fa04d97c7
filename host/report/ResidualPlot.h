// The residual plot of a calibration report as an SVG image: ppm error against reference m/z,
// with the zero line and the band of one deviation around it.
//
//   OutputFile plot("residuals.svg");
//   plot.Write(RenderResidualPlot(report));
//   plot.Commit();
#pragma once

#include <string>

#include "host/report/CalibrationReport.h"

namespace Tavix::Host {

/// A complete, self-contained SVG document (UTF-8). The band spans ±report.stdDevPpm (none when
/// it is not finite); the axes are labelled with units and carry round ticks; every point is
/// drawn (see DrawResidualPoints: as dots, or above kMaxSinglyDrawnPoints as a density), those
/// beyond the warning limit in a second colour, non-finite errors on the plot's edge. The title
/// gives the number of points, the legend the count of each kind that occurs.
std::string RenderResidualPlot(const CalibrationReport& report);

}  // namespace Tavix::Host
