// The residual plot of a calibration report as an SVG image.
#include "host/report/ResidualPlot.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "host/plot/PlotAxis.h"
#include "host/plot/PlotFrame.h"
#include "host/plot/PlotStyle.h"
#include "host/plot/SvgWriting.h"
#include "host/report/ResidualPoints.h"
#include "host/text/NumberText.h"
#include "host/text/ReportLayout.h"
#include "host/text/Wording.h"

namespace Tavix::Host {
namespace {

// Canvas height and the margins above and below the plot area, in SVG user units (pixels at
// 100 %); the width and the side margins are the plots' (PlotStyle.h).
constexpr double kHeight = 500.0;
constexpr double kMarginTop = 60.0;
constexpr double kMarginBottom = 70.0;
constexpr double kNoteFontSize = 12.0;
/// Baselines of the title and of the note under it (the density form's), from the top.
constexpr double kTitleBaseline = kMarginTop / 2.0;
constexpr double kNoteBaseline = kMarginTop - 10.0;
/// Tick intervals asked for on each axis.
constexpr int kXTickTarget = 6;
constexpr int kYTickTarget = 6;
/// The share of the bottom margin below the x label.
constexpr double kXLabelFromBottom = kMarginBottom / 4.0;
/// Legend box in the top right corner of the plot area: one row per entry.
constexpr double kLegendWidth = 250.0;
constexpr double kLegendRowHeight = 20.0;
constexpr double kLegendInset = 10.0;
constexpr double kLegendPadding = 8.0;
constexpr double kLegendBottomPadding = 7.0;
constexpr double kLegendSwatchWidth = 18.0;
constexpr double kLegendSwatchHeight = 10.0;
constexpr double kLegendTextX = 32.0;
constexpr double kLegendFirstBaseline = 17.0;
/// The zero line stands out a little from the thin lines of grid, frame and ticks.
constexpr double kZeroLineWidth = 1.5;
constexpr const char* kBandOpacity = "0.8";
constexpr const char* kLegendOpacity = "0.9";

constexpr const char* kBandColour = "#cfe3f7";

/// The legend's rows: the band, then one per class of points that occurs.
void AppendLegend(std::string& svg, const DrawnPoints& drawn, double band, bool bandFinite,
                  double right, double top) {
  const std::string limit = FormatShortest(kLargeErrorPpm);
  std::vector<std::pair<PointClass, std::string>> rows;
  if (drawn.within > 0) {
    rows.emplace_back(PointClass::kWithin,
                      "within " + limit + " ppm (" + std::to_string(drawn.within) + ")");
  }
  if (drawn.beyond > 0) {
    rows.emplace_back(PointClass::kBeyond,
                      "beyond " + limit + " ppm (" + std::to_string(drawn.beyond) + ")");
  }
  if (drawn.offScale > 0) {
    rows.emplace_back(PointClass::kAbove,
                      std::string(drawn.offScaleAllNotFinite ? "not finite" : "off the scale") +
                          ", at the edge (" + std::to_string(drawn.offScale) + ")");
  }
  const double x = right - kLegendWidth - kLegendInset;
  const double y = top + kLegendInset;
  const double height = kLegendFirstBaseline + kLegendRowHeight * static_cast<double>(rows.size()) +
                        kLegendBottomPadding;
  svg += SvgRect(x, y, kLegendWidth, height,
                 std::string("fill=\"white\" fill-opacity=\"") + kLegendOpacity + "\" stroke=\"" +
                     kGridColour + "\"");
  svg += SvgRect(x + kLegendPadding, y + kLegendPadding, kLegendSwatchWidth, kLegendSwatchHeight,
                 std::string("fill=\"") + kBandColour + "\"");
  svg += SvgText(
      x + kLegendTextX, y + kLegendFirstBaseline, "start", kFontSize,
      "\xC2\xB1"
      "1 deviation: " +
          (bandFinite ? FormatFixed(band, kPpmDecimals) + " ppm" : std::string("not finite")));
  const double swatchX = x + kLegendPadding + kLegendSwatchWidth / 2.0;
  double baseline = y + kLegendFirstBaseline;
  for (const auto& [pointClass, label] : rows) {
    baseline += kLegendRowHeight;
    // An edge marker's tip is its anchor: lift it so that the triangle is centred on the row.
    const double markY = pointClass == PointClass::kAbove ? baseline - kFontSize + 1.0
                                                          : baseline - kBaselineToCentre;
    svg += PointMark(pointClass, swatchX, markY, drawn.density, "");
    svg += SvgText(x + kLegendTextX, baseline, "start", kFontSize, label);
  }
}

}  // namespace

std::string RenderResidualPlot(const CalibrationReport& report) {
  // The x range holds every point that can be placed; the y range every finite error.
  double massLow = HUGE_VAL;
  double massHigh = -HUGE_VAL;
  double largestError = 0.0;
  for (const PointResult& point : report.points) {
    if (!std::isfinite(point.referenceMass)) continue;
    massLow = std::min(massLow, point.referenceMass);
    massHigh = std::max(massHigh, point.referenceMass);
    if (std::isfinite(point.errorPpm)) {
      largestError = std::max(largestError, std::fabs(point.errorPpm));
    }
  }
  const bool bandFinite = std::isfinite(report.stdDevPpm);
  const double band = bandFinite ? std::fabs(report.stdDevPpm) : 0.0;
  const double halfHeight = ErrorAxisHalfHeight(largestError, band);

  const AxisTicks xTicks = MakeAxisTicks(massLow, massHigh, kXTickTarget);
  const AxisTicks yTicks = MakeAxisTicks(-halfHeight, halfHeight, kYTickTarget);
  PlotFrame frame;
  frame.left = kMarginLeft;
  frame.right = kCanvasWidth - kMarginRight;
  frame.top = kMarginTop;
  frame.bottom = kHeight - kMarginBottom;
  frame.massLow = xTicks.lower;
  frame.massHigh = xTicks.upper;
  frame.errorLow = yTicks.lower;
  frame.errorHigh = yTicks.upper;
  const double left = frame.left;
  const double right = frame.right;
  const double top = frame.top;
  const double bottom = frame.bottom;
  const double bandTop = std::clamp(frame.Y(band), top, bottom);
  const double bandBottom = std::clamp(frame.Y(-band), top, bottom);

  std::string svg = SvgDocumentStart(kCanvasWidth, kHeight);
  const std::string sourceName = TitleFileName(report.source);
  svg += SvgText(kCanvasWidth / 2.0, kTitleBaseline, "middle", kTitleFontSize,
                 "Mass errors: " + sourceName + " (" + ModelName(report.model) +
                     (report.fitted ? ", fitted, " : ", ") +
                     CountOf(report.points.size(), "point", "points") + ")",
                 " font-weight=\"bold\"");

  // Grid first, so that band, lines and points lie on top of it.
  for (const double value : xTicks.values) svg += XGridLine(frame, value);
  for (const double value : yTicks.values) svg += YGridLine(frame, value);
  if (bandFinite) {
    svg +=
        SvgRect(left, bandTop, right - left, bandBottom - bandTop,
                std::string("fill=\"") + kBandColour + "\" fill-opacity=\"" + kBandOpacity + "\"");
  }
  svg += ZeroLine(frame, kZeroLineWidth);

  // Frame and ticks.
  svg += FrameBox(frame);
  for (const double value : xTicks.values) svg += XTick(frame, value, xTicks.decimals);
  for (const double value : yTicks.values) svg += YTick(frame, value, yTicks.decimals);
  svg += XAxisLabel(frame, kHeight - kXLabelFromBottom);
  svg += YAxisLabel(frame);

  const DrawnPoints drawn = DrawResidualPoints(report.points, frame);
  svg += drawn.svg;
  if (drawn.density) {
    svg += SvgText(kCanvasWidth / 2.0, kNoteBaseline, "middle", kNoteFontSize,
                   "drawn as their density: the darker a " + SvgNumber(kDensityCellSize) +
                       " px square, the more points in it");
  }
  AppendLegend(svg, drawn, band, bandFinite, right, top);
  svg += SvgDocumentEnd();
  return svg;
}

}  // namespace Tavix::Host
