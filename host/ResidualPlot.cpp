// The residual plot of a calibration report as an SVG image.
#include "host/ResidualPlot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "host/NumberText.h"
#include "host/PlotAxis.h"
#include "host/ReportWarnings.h"

namespace Tavix::Host {
namespace {

// Canvas and plot area, in SVG user units (pixels at 100 %).
constexpr double kWidth = 800.0;
constexpr double kHeight = 500.0;
constexpr double kMarginLeft = 90.0;
constexpr double kMarginRight = 30.0;
constexpr double kMarginTop = 60.0;
constexpr double kMarginBottom = 70.0;
constexpr double kTickLength = 6.0;
constexpr double kPointRadius = 4.5;
constexpr double kFontSize = 13.0;
constexpr double kTitleFontSize = 16.0;
/// Tick intervals asked for on each axis.
constexpr int kXTickTarget = 6;
constexpr int kYTickTarget = 6;
/// Room above the largest error, relative to it, so that no point sits on the frame.
constexpr double kYHeadroom = 1.15;
/// The smallest half-height of the error axis: a perfect calibration still gets a readable axis.
constexpr double kMinimumErrorRangePpm = 0.5;
/// Decimals of coordinates in the document: far below a pixel.
constexpr int kCoordinateDecimals = 2;
/// Decimals of the deviation in the legend and of the errors in the points' tooltips.
constexpr int kLegendDecimals = 3;
constexpr int kTooltipDecimals = 3;
/// Gaps between tick marks and their labels, and the share of the bottom margin below the x label.
constexpr double kTickLabelGap = 4.0;
constexpr double kXLabelFromBottom = kMarginBottom / 4.0;
constexpr double kYLabelFromLeft = kMarginLeft / 4.0;
/// Legend box in the top right corner of the plot area, and its two entries.
constexpr double kLegendWidth = 230.0;
constexpr double kLegendHeight = 44.0;
/// Height the legend grows by for its third entry, the points beyond the warning limit.
constexpr double kLegendRowHeight = 20.0;
constexpr double kLegendInset = 10.0;
constexpr double kLegendPadding = 8.0;
constexpr double kLegendSwatchWidth = 18.0;
constexpr double kLegendSwatchHeight = 10.0;
constexpr double kLegendTextX = 32.0;
constexpr double kLegendFirstBaseline = 17.0;
constexpr double kLegendSecondBaseline = 37.0;
/// Line widths: grid, frame and ticks; the zero line stands out a little.
constexpr double kThinLine = 1.0;
constexpr double kZeroLineWidth = 1.5;
constexpr const char* kBandOpacity = "0.8";
constexpr const char* kLegendOpacity = "0.9";

/// Bytes below the space are control characters, which XML 1.0 text may not hold (but tab).
constexpr unsigned char kFirstPrintableByte = 0x20;

constexpr const char* kBandColour = "#cfe3f7";
constexpr const char* kPointColour = "#1f4e9a";
constexpr const char* kLargeErrorColour = "#c0392b";
constexpr const char* kGridColour = "#e4e4e4";
constexpr const char* kAxisColour = "#333333";
constexpr const char* kZeroLineColour = "#555555";

std::string Num(double value) { return FormatFixed(value, kCoordinateDecimals); }

std::string EscapeXml(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) >= kFirstPrintableByte || c == '\t') escaped += c;
    }
  }
  return escaped;
}

/// Maps data values of one axis linearly onto a pixel interval.
struct AxisMap {
  double dataLow;
  double dataHigh;
  double pixelLow;
  double pixelHigh;
  double operator()(double value) const {
    return pixelLow + (value - dataLow) / (dataHigh - dataLow) * (pixelHigh - pixelLow);
  }
};

std::string Line(double x1, double y1, double x2, double y2, const char* colour, double width) {
  return "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
         Num(y2) + "\" stroke=\"" + colour + "\" stroke-width=\"" + Num(width) + "\"/>\n";
}

std::string Text(double x, double y, const std::string& anchor, double size,
                 const std::string& content, const std::string& extra = std::string()) {
  return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor +
         "\" font-size=\"" + Num(size) + "\"" + extra + ">" + EscapeXml(content) + "</text>\n";
}

}  // namespace

std::string RenderResidualPlot(const CalibrationReport& report) {
  double massLow = HUGE_VAL;
  double massHigh = -HUGE_VAL;
  double largestError = 0.0;
  for (const PointResult& point : report.points) {
    if (!std::isfinite(point.errorPpm) || !std::isfinite(point.referenceMass)) continue;
    massLow = std::min(massLow, point.referenceMass);
    massHigh = std::max(massHigh, point.referenceMass);
    largestError = std::max(largestError, std::fabs(point.errorPpm));
  }
  const double band = std::isfinite(report.stdDevPpm) ? std::fabs(report.stdDevPpm) : 0.0;
  const double halfHeight =
      std::max({largestError * kYHeadroom, band * kYHeadroom, kMinimumErrorRangePpm});

  const AxisTicks xTicks = MakeAxisTicks(massLow, massHigh, kXTickTarget);
  const AxisTicks yTicks = MakeAxisTicks(-halfHeight, halfHeight, kYTickTarget);
  const double left = kMarginLeft;
  const double right = kWidth - kMarginRight;
  const double top = kMarginTop;
  const double bottom = kHeight - kMarginBottom;
  const AxisMap x{xTicks.lower, xTicks.upper, left, right};
  const AxisMap y{yTicks.lower, yTicks.upper, bottom, top};

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" +
         Num(kHeight) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  const std::string sourceName = std::filesystem::path(report.source).filename().string();
  svg += Text(kWidth / 2.0, kMarginTop / 2.0, "middle", kTitleFontSize,
              "Mass errors: " + sourceName + " (" + ModelName(report.model) +
                  (report.fitted ? ", fitted" : "") + ")",
              " font-weight=\"bold\"");

  // Grid first, so that band, lines and points lie on top of it.
  for (const double value : xTicks.values) {
    svg += Line(x(value), top, x(value), bottom, kGridColour, kThinLine);
  }
  for (const double value : yTicks.values) {
    svg += Line(left, y(value), right, y(value), kGridColour, kThinLine);
  }
  svg += "<rect x=\"" + Num(left) + "\" y=\"" + Num(y(band)) + "\" width=\"" + Num(right - left) +
         "\" height=\"" + Num(y(-band) - y(band)) + "\" fill=\"" + kBandColour +
         "\" fill-opacity=\"" + kBandOpacity + "\"/>\n";
  svg += Line(left, y(0.0), right, y(0.0), kZeroLineColour, kZeroLineWidth);

  // Frame and ticks.
  svg += "<rect x=\"" + Num(left) + "\" y=\"" + Num(top) + "\" width=\"" + Num(right - left) +
         "\" height=\"" + Num(bottom - top) + "\" fill=\"none\" stroke=\"" + kAxisColour +
         "\" stroke-width=\"" + Num(kThinLine) + "\"/>\n";
  for (const double value : xTicks.values) {
    svg += Line(x(value), bottom, x(value), bottom + kTickLength, kAxisColour, kThinLine);
    svg += Text(x(value), bottom + kTickLength + kTickLabelGap + kFontSize, "middle", kFontSize,
                FormatFixed(value, xTicks.decimals));
  }
  for (const double value : yTicks.values) {
    svg += Line(left - kTickLength, y(value), left, y(value), kAxisColour, kThinLine);
    // A third of the font size lowers the label's baseline to centre its digits on the tick.
    svg += Text(left - kTickLength - kTickLabelGap, y(value) + kFontSize / 3.0, "end", kFontSize,
                FormatFixed(value, yTicks.decimals));
  }
  svg += Text((left + right) / 2.0, kHeight - kXLabelFromBottom, "middle", kFontSize,
              "reference m/z [Da]");
  const double yLabelX = kYLabelFromLeft;
  const double yLabelY = (top + bottom) / 2.0;
  svg += Text(yLabelX, yLabelY, "middle", kFontSize, "mass error [ppm]",
              " transform=\"rotate(-90 " + Num(yLabelX) + " " + Num(yLabelY) + ")\"");

  for (const PointResult& point : report.points) {
    if (!std::isfinite(point.errorPpm) || !std::isfinite(point.referenceMass)) continue;
    const bool large = std::fabs(point.errorPpm) > kLargeErrorPpm;
    svg += "<circle cx=\"" + Num(x(point.referenceMass)) + "\" cy=\"" + Num(y(point.errorPpm)) +
           "\" r=\"" + Num(kPointRadius) + "\" fill=\"" +
           (large ? kLargeErrorColour : kPointColour) + "\"><title>m/z " +
           FormatShortest(point.referenceMass) + ": " +
           FormatFixed(point.errorPpm, kTooltipDecimals) + " ppm</title></circle>\n";
  }

  // Legend in the top right corner of the plot area; the third entry only when such points exist.
  std::size_t largeCount = 0;
  for (const PointResult& point : report.points) {
    if (std::isfinite(point.errorPpm) && std::fabs(point.errorPpm) > kLargeErrorPpm) ++largeCount;
  }
  const double legendX = right - kLegendWidth - kLegendInset;
  const double legendY = top + kLegendInset;
  const double legendHeight = kLegendHeight + (largeCount > 0 ? kLegendRowHeight : 0.0);
  svg += "<rect x=\"" + Num(legendX) + "\" y=\"" + Num(legendY) + "\" width=\"" +
         Num(kLegendWidth) + "\" height=\"" + Num(legendHeight) +
         "\" fill=\"white\" fill-opacity=\"" + kLegendOpacity + "\" stroke=\"" + kGridColour +
         "\"/>\n";
  svg += "<rect x=\"" + Num(legendX + kLegendPadding) + "\" y=\"" + Num(legendY + kLegendPadding) +
         "\" width=\"" + Num(kLegendSwatchWidth) + "\" height=\"" + Num(kLegendSwatchHeight) +
         "\" fill=\"" + kBandColour + "\"/>\n";
  svg += Text(legendX + kLegendTextX, legendY + kLegendFirstBaseline, "start", kFontSize,
              "\xC2\xB1"
              "1 deviation: " +
                  FormatFixed(band, kLegendDecimals) + " ppm");
  const auto legendPoint = [&](double baseline, const char* colour, const std::string& label) {
    svg += "<circle cx=\"" + Num(legendX + kLegendPadding + kLegendSwatchWidth / 2.0) + "\" cy=\"" +
           Num(legendY + baseline - kFontSize / 3.0) + "\" r=\"" + Num(kPointRadius) +
           "\" fill=\"" + colour + "\"/>\n";
    svg += Text(legendX + kLegendTextX, legendY + baseline, "start", kFontSize, label);
  };
  legendPoint(kLegendSecondBaseline, kPointColour,
              "calibration point (" + std::to_string(report.points.size()) + ")");
  if (largeCount > 0) {
    legendPoint(
        kLegendSecondBaseline + kLegendRowHeight, kLargeErrorColour,
        "beyond " + FormatShortest(kLargeErrorPpm) + " ppm (" + std::to_string(largeCount) + ")");
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace Tavix::Host
