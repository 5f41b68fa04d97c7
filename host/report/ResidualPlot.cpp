// The residual plot of a calibration report as an SVG image.
#include "host/report/ResidualPlot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "host/plot/PlotAxis.h"
#include "host/plot/PlotStyle.h"
#include "host/plot/SvgWriting.h"
#include "host/report/ResidualPoints.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

// Canvas and plot area, in SVG user units (pixels at 100 %).
constexpr double kWidth = 800.0;
constexpr double kHeight = 500.0;
constexpr double kMarginLeft = 90.0;
constexpr double kMarginRight = 30.0;
constexpr double kMarginTop = 60.0;
constexpr double kMarginBottom = 70.0;
constexpr double kTitleFontSize = 16.0;
constexpr double kNoteFontSize = 12.0;
/// Baselines of the title and of the note under it (the density form's), from the top.
constexpr double kTitleBaseline = kMarginTop / 2.0;
constexpr double kNoteBaseline = kMarginTop - 10.0;
/// Tick intervals asked for on each axis.
constexpr int kXTickTarget = 6;
constexpr int kYTickTarget = 6;
/// Room above the largest error, relative to it, so that no point sits on the frame.
constexpr double kYHeadroom = 1.15;
/// The smallest half-height of the error axis: a perfect calibration still gets a readable axis.
constexpr double kMinimumErrorRangePpm = 0.5;
/// The largest half-height of the error axis: its whole range and its rounded ticks must stay
/// finite. Errors beyond it are drawn at the edge, as infinite ones are.
constexpr double kMaximumErrorRangePpm = DBL_MAX / 8.0;
/// Decimals of the deviation in the legend.
constexpr int kLegendDecimals = 3;
/// The share of the bottom margin below the x label, and of the left margin beside the y label.
constexpr double kXLabelFromBottom = kMarginBottom / 4.0;
constexpr double kYLabelFromLeft = kMarginLeft / 4.0;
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
/// A third of the font size lowers a baseline to centre the digits on a line or a swatch.
constexpr double kBaselineToCentre = kFontSize / 3.0;
/// The zero line stands out a little from the thin lines of grid, frame and ticks.
constexpr double kZeroLineWidth = 1.5;
constexpr const char* kBandOpacity = "0.8";
constexpr const char* kLegendOpacity = "0.9";

constexpr const char* kBandColour = "#cfe3f7";

std::string Rect(double x, double y, double width, double height, const std::string& style) {
  return "<rect x=\"" + SvgNumber(x) + "\" y=\"" + SvgNumber(y) + "\" width=\"" + SvgNumber(width) +
         "\" height=\"" + SvgNumber(height) + "\" " + style + "/>\n";
}

std::string Count(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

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
  svg += Rect(x, y, kLegendWidth, height,
              std::string("fill=\"white\" fill-opacity=\"") + kLegendOpacity + "\" stroke=\"" +
                  kGridColour + "\"");
  svg += Rect(x + kLegendPadding, y + kLegendPadding, kLegendSwatchWidth, kLegendSwatchHeight,
              std::string("fill=\"") + kBandColour + "\"");
  svg += SvgText(
      x + kLegendTextX, y + kLegendFirstBaseline, "start", kFontSize,
      "\xC2\xB1"
      "1 deviation: " +
          (bandFinite ? FormatFixed(band, kLegendDecimals) + " ppm" : std::string("not finite")));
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
  const double halfHeight =
      std::min(std::max({largestError * kYHeadroom, band * kYHeadroom, kMinimumErrorRangePpm}),
               kMaximumErrorRangePpm);

  const AxisTicks xTicks = MakeAxisTicks(massLow, massHigh, kXTickTarget);
  const AxisTicks yTicks = MakeAxisTicks(-halfHeight, halfHeight, kYTickTarget);
  PlotFrame frame;
  frame.left = kMarginLeft;
  frame.right = kWidth - kMarginRight;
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

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + SvgNumber(kWidth) + "\" height=\"" +
         SvgNumber(kHeight) + "\" viewBox=\"0 0 " + SvgNumber(kWidth) + " " + SvgNumber(kHeight) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  const std::string sourceName = std::filesystem::u8path(report.source).filename().u8string();
  svg += SvgText(kWidth / 2.0, kTitleBaseline, "middle", kTitleFontSize,
                 "Mass errors: " + sourceName + " (" + ModelName(report.model) +
                     (report.fitted ? ", fitted, " : ", ") +
                     Count(report.points.size(), "point", "points") + ")",
                 " font-weight=\"bold\"");

  // Grid first, so that band, lines and points lie on top of it.
  for (const double value : xTicks.values) {
    svg += SvgLine(frame.X(value), top, frame.X(value), bottom, kGridColour, kThinLine);
  }
  for (const double value : yTicks.values) {
    svg += SvgLine(left, frame.Y(value), right, frame.Y(value), kGridColour, kThinLine);
  }
  if (bandFinite) {
    svg += Rect(left, bandTop, right - left, bandBottom - bandTop,
                std::string("fill=\"") + kBandColour + "\" fill-opacity=\"" + kBandOpacity + "\"");
  }
  svg += SvgLine(left, frame.Y(0.0), right, frame.Y(0.0), kZeroLineColour, kZeroLineWidth);

  // Frame and ticks.
  svg += Rect(left, top, right - left, bottom - top,
              std::string("fill=\"none\" stroke=\"") + kAxisColour + "\" stroke-width=\"" +
                  SvgNumber(kThinLine) + "\"");
  for (const double value : xTicks.values) {
    svg += SvgLine(frame.X(value), bottom, frame.X(value), bottom + kTickLength, kAxisColour,
                   kThinLine);
    svg += SvgText(frame.X(value), bottom + kTickLength + kTickLabelGap + kFontSize, "middle",
                   kFontSize, FormatFixed(value, xTicks.decimals));
  }
  for (const double value : yTicks.values) {
    svg +=
        SvgLine(left - kTickLength, frame.Y(value), left, frame.Y(value), kAxisColour, kThinLine);
    svg += SvgText(left - kTickLength - kTickLabelGap, frame.Y(value) + kBaselineToCentre, "end",
                   kFontSize, FormatFixed(value, yTicks.decimals));
  }
  svg += SvgText((left + right) / 2.0, kHeight - kXLabelFromBottom, "middle", kFontSize,
                 "reference m/z [Da]");
  const double yLabelX = kYLabelFromLeft;
  const double yLabelY = (top + bottom) / 2.0;
  svg +=
      SvgText(yLabelX, yLabelY, "middle", kFontSize, "mass error [ppm]",
              " transform=\"rotate(-90 " + SvgNumber(yLabelX) + " " + SvgNumber(yLabelY) + ")\"");

  const DrawnPoints drawn = DrawResidualPoints(report.points, frame);
  svg += drawn.svg;
  if (drawn.density) {
    svg += SvgText(kWidth / 2.0, kNoteBaseline, "middle", kNoteFontSize,
                   "drawn as their density: the darker a " + SvgNumber(kDensityCellSize) +
                       " px square, the more points in it");
  }
  AppendLegend(svg, drawn, band, bandFinite, right, top);
  svg += "</svg>\n";
  return svg;
}

}  // namespace Tavix::Host
