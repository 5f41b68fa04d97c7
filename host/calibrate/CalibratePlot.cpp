// The before/after residual plot of a calibrate run as an SVG image.
#include "host/calibrate/CalibratePlot.h"

#include <algorithm>
#include <cmath>

#include "host/plot/PlotAxis.h"
#include "host/plot/PlotFrame.h"
#include "host/plot/PlotStyle.h"
#include "host/plot/SvgWriting.h"
#include "host/text/NumberText.h"
#include "host/text/ReportLayout.h"

namespace Tavix::Host {
namespace {

// Panels, in SVG user units (pixels at 100 %); the width and the side margins are the plots'
// (PlotStyle.h).
constexpr double kPanelHeight = 300.0;
constexpr double kTitleHeight = 50.0;
constexpr double kPanelTop = 40.0;     // room for the panel's heading
constexpr double kPanelBottom = 50.0;  // room for the x ticks and label
// Works out to 50 + 2 * 300 = 650 units, so the two panels fill everything below the title.
constexpr double kHeight = kTitleHeight + 2.0 * kPanelHeight;
// Measured from the calibrant's point to each side, so a cross spans 10 by 10 units.
constexpr double kCrossHalfSize = 5.0;
/// Width of the zero line and of an excluded calibrant's cross.
constexpr double kMarkLine = 2.0;
constexpr int kTickTarget = 6;

// Builds one panel from `top`, its upper edge with the heading's room included. `after` picks
// which error column is read, here and in the tooltips. The x ticks come from the caller so that
// both panels share them, while the error axis is scaled from this panel's own errors.
std::string Panel(const CalibrateResult& result, const AxisTicks& xTicks, double top, bool after) {
  double largest = 0.0;
  for (const CalibrantResult& calibrant : result.calibrants) {
    const double error = after ? calibrant.errorAfterPpm : calibrant.errorBeforePpm;
    // RunCalibrate leaves NaN in the errors of unmatched calibrants, and they must not reach the
    // axis. Excluded calibrants do count, so that their crosses fall within the scale.
    if (std::isfinite(error)) largest = std::max(largest, std::fabs(error));
  }
  const double halfHeight = ErrorAxisHalfHeight(largest, 0.0);
  const AxisTicks yTicks = MakeAxisTicks(-halfHeight, halfHeight, kTickTarget);
  PlotFrame frame;
  frame.left = kMarginLeft;
  frame.right = kCanvasWidth - kMarginRight;
  // With `top` at 50 the frame runs from 90 to 300, and with `top` at 350 from 390 to 600.
  frame.top = top + kPanelTop;
  frame.bottom = top + kPanelHeight - kPanelBottom;
  // The frame takes its limits from the ticks, not from the data, so points and tick marks are
  // placed on one scale.
  frame.massLow = xTicks.lower;
  frame.massHigh = xTicks.upper;
  frame.errorLow = yTicks.lower;
  frame.errorHigh = yTicks.upper;

  std::string svg =
      PanelAround(frame, xTicks, yTicks,
                  after ? "After: fitted constants" : "Before: starting constants", kMarkLine);

  for (const CalibrantResult& calibrant : result.calibrants) {
    const double error = after ? calibrant.errorAfterPpm : calibrant.errorBeforePpm;
    // The same finite test as in the scaling loop above, so no point is drawn that the axis did
    // not take into account.
    if (calibrant.status == CalibrantResult::Status::kUnmatched || !std::isfinite(error)) continue;
    const double cx = frame.X(calibrant.referenceMass);
    const double cy = frame.Y(error);
    const std::string tooltip = (calibrant.name.empty() ? std::string() : calibrant.name + ", ") +
                                "m/z " + FormatShortest(calibrant.referenceMass) + ": " +
                                FormatFixed(error, kPpmDecimals) + " ppm, " +
                                StatusName(calibrant.status);
    if (calibrant.status == CalibrantResult::Status::kUsed) {
      svg += SvgDot(cx, cy, kPointColour, tooltip);
    } else {
      // The group gives both strokes of the cross one tooltip. The title is put together by hand
      // here, so the text has to be escaped: a calibrant's name may hold characters such as & or
      // <.
      svg += "<g stroke=\"" + std::string(kSetApartColour) + "\" stroke-width=\"" +
             SvgNumber(kMarkLine) + "\"><title>" + EscapeXml(tooltip) + "</title>";
      svg += SvgLine(cx - kCrossHalfSize, cy - kCrossHalfSize, cx + kCrossHalfSize,
                     cy + kCrossHalfSize, kSetApartColour, kMarkLine);
      svg += SvgLine(cx - kCrossHalfSize, cy + kCrossHalfSize, cx + kCrossHalfSize,
                     cy - kCrossHalfSize, kSetApartColour, kMarkLine);
      svg += "</g>\n";
    }
  }
  return svg;
}

}  // namespace

std::string RenderCalibratePlot(const CalibrateResult& result) {
  // The infinities give way to the first calibrant's mass. An empty table would pass them on to
  // the ticks, so the result needs at least one calibrant; RunCalibrate throws when there is none.
  double massLow = HUGE_VAL;
  double massHigh = -HUGE_VAL;
  for (const CalibrantResult& calibrant : result.calibrants) {
    // Unmatched calibrants widen the range too, so the x axis shows the whole table and gaps in
    // the matches can be seen.
    massLow = std::min(massLow, calibrant.referenceMass);
    massHigh = std::max(massHigh, calibrant.referenceMass);
  }
  const AxisTicks xTicks = MakeAxisTicks(massLow, massHigh, kTickTarget);

  std::string svg = SvgDocumentStart(kCanvasWidth, kHeight);
  // Two lines, so that a long file name still fits the canvas: what was calibrated, then the
  // counts.
  svg += SvgText(kCanvasWidth / 2.0, kTitleHeight / 2.0 - kTitleFontSize / 6.0, "middle",
                 kTitleFontSize,
                 "Calibration from peaks: " + TitleFileName(result.peaksSource) + " (" +
                     ModelName(result.model) + ")",
                 " font-weight=\"bold\"");
  // The escaped bytes are the UTF-8 multiplication sign, which serves as a legend for the crosses
  // in the panels.
  svg +=
      SvgText(kCanvasWidth / 2.0, kTitleHeight / 2.0 + kTitleFontSize, "middle", kFontSize,
              std::to_string(result.usedCount) + " used, " + std::to_string(result.excludedCount) +
                  " excluded \xC3\x97, " + std::to_string(result.unmatchedCount) + " unmatched");
  svg += Panel(result, xTicks, kTitleHeight, false);
  svg += Panel(result, xTicks, kTitleHeight + kPanelHeight, true);
  PlotFrame across;  // the panels' width, for the label under both
  across.left = kMarginLeft;
  across.right = kCanvasWidth - kMarginRight;
  svg += XAxisLabel(across, kHeight - kFontSize / 2.0);
  svg += SvgDocumentEnd();
  return svg;
}

}  // namespace Tavix::Host
