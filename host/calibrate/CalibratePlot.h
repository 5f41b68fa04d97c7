// The before/after residual plot of a calibrate run as an SVG image: two panels, ppm error
// against reference m/z under the starting and under the fitted constants, excluded calibrants
// marked.
//
//   files.WriteWhole("--plot", RenderCalibratePlot(result));  // CommandOutputs files
#pragma once

#include <string>

#include "host/calibrate/CalibrateRun.h"

namespace Tavix::Host {

/// A complete, self-contained SVG document (UTF-8). Each panel has its own error axis (the
/// errors before may be hundreds of ppm, those after about one); used calibrants are filled
/// circles, excluded ones crosses in a second colour; unmatched ones have no point. Every point
/// carries a tooltip with the calibrant's name, m/z and error.
std::string RenderCalibratePlot(const CalibrateResult& result);

}  // namespace Tavix::Host
