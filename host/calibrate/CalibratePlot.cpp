// The before/after residual plot of a calibrate run as an SVG image.
#include "host/calibrate/CalibratePlot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "host/plot/PlotAxis.h"
#include "host/plot/PlotStyle.h"
#include "host/plot/SvgWriting.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

// Canvas and panels, in SVG user units (pixels at 100 %).
constexpr double kWidth = 800.0;
constexpr double kPanelHeight = 300.0;
constexpr double kMarginLeft = 90.0;
constexpr double kMarginRight = 30.0;
constexpr double kTitleHeight = 50.0;
constexpr double kPanelTop = 40.0;     // room for the panel's heading
constexpr double kPanelBottom = 50.0;  // room for the x ticks and label
constexpr double kHeight = kTitleHeight + 2.0 * kPanelHeight;
constexpr double kPointRadius = 4.5;
constexpr double kCrossHalfSize = 5.0;
constexpr double kTitleFontSize = 16.0;
constexpr double kMarkLine = 2.0;
constexpr double kYLabelFromLeft = kMarginLeft / 4.0;
constexpr int kTickTarget = 6;
/// Room above the largest error, relative to it, and the smallest half-height of an error axis.
constexpr double kYHeadroom = 1.15;
constexpr double kMinimumErrorRangePpm = 0.5;
constexpr int kTooltipDecimals = 3;

constexpr const char* kUsedColour = "#1f4e9a";
constexpr const char* kExcludedColour = "#c0392b";

/// Data to pixels along one axis.
struct AxisMap {
  double dataLow;
  double dataHigh;
  double pixelLow;
  double pixelHigh;
  double operator()(double value) const {
    return pixelLow + (value - dataLow) / (dataHigh - dataLow) * (pixelHigh - pixelLow);
  }
};

std::string Panel(const CalibrateResult& result, const AxisTicks& xTicks, double top, bool after) {
  const double left = kMarginLeft;
  const double right = kWidth - kMarginRight;
  const double plotTop = top + kPanelTop;
  const double plotBottom = top + kPanelHeight - kPanelBottom;
  double largest = 0.0;
  for (const CalibrantResult& calibrant : result.calibrants) {
    const double error = after ? calibrant.errorAfterPpm : calibrant.errorBeforePpm;
    if (std::isfinite(error)) largest = std::max(largest, std::fabs(error));
  }
  const double halfHeight = std::max(largest * kYHeadroom, kMinimumErrorRangePpm);
  const AxisTicks yTicks = MakeAxisTicks(-halfHeight, halfHeight, kTickTarget);
  const AxisMap x{xTicks.lower, xTicks.upper, left, right};
  const AxisMap y{yTicks.lower, yTicks.upper, plotBottom, plotTop};

  std::string svg = SvgText(left, top + kPanelTop - kFontSize, "start", kFontSize,
                            after ? "After: fitted constants" : "Before: starting constants",
                            " font-weight=\"bold\"");
  for (const double value : xTicks.values) {
    svg += SvgLine(x(value), plotTop, x(value), plotBottom, kGridColour, kThinLine);
    svg +=
        SvgLine(x(value), plotBottom, x(value), plotBottom + kTickLength, kAxisColour, kThinLine);
    svg += SvgText(x(value), plotBottom + kTickLength + kTickLabelGap + kFontSize, "middle",
                   kFontSize, FormatFixed(value, xTicks.decimals));
  }
  for (const double value : yTicks.values) {
    svg += SvgLine(left, y(value), right, y(value), kGridColour, kThinLine);
    svg += SvgLine(left - kTickLength, y(value), left, y(value), kAxisColour, kThinLine);
    // A third of the font size centres the label's digits on the tick.
    svg += SvgText(left - kTickLength - kTickLabelGap, y(value) + kFontSize / 3.0, "end", kFontSize,
                   FormatFixed(value, yTicks.decimals));
  }
  svg += SvgLine(left, y(0.0), right, y(0.0), kZeroLineColour, kMarkLine);
  svg += "<rect x=\"" + SvgNumber(left) + "\" y=\"" + SvgNumber(plotTop) + "\" width=\"" +
         SvgNumber(right - left) + "\" height=\"" + SvgNumber(plotBottom - plotTop) +
         "\" fill=\"none\" stroke=\"" + kAxisColour + "\" stroke-width=\"" + SvgNumber(kThinLine) +
         "\"/>\n";
  const double labelY = (plotTop + plotBottom) / 2.0;
  svg += SvgText(
      kYLabelFromLeft, labelY, "middle", kFontSize, "mass error [ppm]",
      " transform=\"rotate(-90 " + SvgNumber(kYLabelFromLeft) + " " + SvgNumber(labelY) + ")\"");

  for (const CalibrantResult& calibrant : result.calibrants) {
    const double error = after ? calibrant.errorAfterPpm : calibrant.errorBeforePpm;
    if (calibrant.status == CalibrantResult::Status::kUnmatched || !std::isfinite(error)) continue;
    const double cx = x(calibrant.referenceMass);
    const double cy = y(error);
    const std::string tooltip =
        "<title>" +
        EscapeXml((calibrant.name.empty() ? std::string() : calibrant.name + ", ") + "m/z " +
                  FormatShortest(calibrant.referenceMass) + ": " +
                  FormatFixed(error, kTooltipDecimals) + " ppm, " + StatusName(calibrant.status)) +
        "</title>";
    if (calibrant.status == CalibrantResult::Status::kUsed) {
      svg += "<circle cx=\"" + SvgNumber(cx) + "\" cy=\"" + SvgNumber(cy) + "\" r=\"" +
             SvgNumber(kPointRadius) + "\" fill=\"" + kUsedColour + "\">" + tooltip + "</circle>\n";
    } else {
      svg += "<g stroke=\"" + std::string(kExcludedColour) + "\" stroke-width=\"" +
             SvgNumber(kMarkLine) + "\">" + tooltip;
      svg += SvgLine(cx - kCrossHalfSize, cy - kCrossHalfSize, cx + kCrossHalfSize,
                     cy + kCrossHalfSize, kExcludedColour, kMarkLine);
      svg += SvgLine(cx - kCrossHalfSize, cy + kCrossHalfSize, cx + kCrossHalfSize,
                     cy - kCrossHalfSize, kExcludedColour, kMarkLine);
      svg += "</g>\n";
    }
  }
  return svg;
}

}  // namespace

std::string RenderCalibratePlot(const CalibrateResult& result) {
  double massLow = HUGE_VAL;
  double massHigh = -HUGE_VAL;
  for (const CalibrantResult& calibrant : result.calibrants) {
    massLow = std::min(massLow, calibrant.referenceMass);
    massHigh = std::max(massHigh, calibrant.referenceMass);
  }
  const AxisTicks xTicks = MakeAxisTicks(massLow, massHigh, kTickTarget);

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + SvgNumber(kWidth) + "\" height=\"" +
         SvgNumber(kHeight) + "\" viewBox=\"0 0 " + SvgNumber(kWidth) + " " + SvgNumber(kHeight) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // Two lines, so that a long file name still fits the canvas: what was calibrated, then the
  // counts.
  svg += SvgText(
      kWidth / 2.0, kTitleHeight / 2.0 - kTitleFontSize / 6.0, "middle", kTitleFontSize,
      "Calibration from peaks: " + std::filesystem::path(result.peaksSource).filename().string() +
          " (" + ModelName(result.model) + ")",
      " font-weight=\"bold\"");
  svg +=
      SvgText(kWidth / 2.0, kTitleHeight / 2.0 + kTitleFontSize, "middle", kFontSize,
              std::to_string(result.usedCount) + " used, " + std::to_string(result.excludedCount) +
                  " excluded \xC3\x97, " + std::to_string(result.unmatchedCount) + " unmatched");
  svg += Panel(result, xTicks, kTitleHeight, false);
  svg += Panel(result, xTicks, kTitleHeight + kPanelHeight, true);
  svg += SvgText((kMarginLeft + kWidth - kMarginRight) / 2.0, kHeight - kFontSize / 2.0, "middle",
                 kFontSize, "reference m/z [Da]");
  svg += "</svg>\n";
  return svg;
}

}  // namespace Tavix::Host
