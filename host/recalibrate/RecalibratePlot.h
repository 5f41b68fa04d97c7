// The QC plot of a recalibration as an SVG image: the lock masses' errors against retention
// time before (with the fitted drift at three m/z) and after the correction.
//
//   std::string svg = RenderRecalibratePlot(summary);
#pragma once

#include <string>

#include "host/recalibrate/RecalibrateReport.h"

namespace Tavix::Host {

/// Two panels over retention time in minutes: above, every lock mass found, before the
/// correction, one colour per lock mass (rejected ones as red crosses), with the fitted drift
/// p(m) of each spectrum at the lowest, middle and highest lock mass as lines; below, the used
/// lock masses after the correction. The error axis spans the used errors (a rejected error
/// beyond it sits on the edge). More than kMaxPlotDots points a panel are thinned to every k-th,
/// which the title says.
std::string RenderRecalibratePlot(const RecalibrateSummary& summary);

/// Dots a panel draws at most: an image of a few megabytes that a browser shows at once.
inline constexpr std::size_t kMaxPlotDots = 20000;

}  // namespace Tavix::Host
