// The before/after residual plot of a calibrate run as an SVG image.
#include "host/calibrate/CalibratePlot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "host/NumberText.h"
#include "host/PlotAxis.h"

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
constexpr double kTickLength = 6.0;
constexpr double kTickLabelGap = 4.0;
constexpr double kPointRadius = 4.5;
constexpr double kCrossHalfSize = 5.0;
constexpr double kFontSize = 13.0;
constexpr double kTitleFontSize = 16.0;
constexpr double kThinLine = 1.0;
constexpr double kMarkLine = 2.0;
constexpr double kYLabelFromLeft = kMarginLeft / 4.0;
constexpr int kTickTarget = 6;
/// Room above the largest error, relative to it, and the smallest half-height of an error axis.
constexpr double kYHeadroom = 1.15;
constexpr double kMinimumErrorRangePpm = 0.5;
constexpr int kCoordinateDecimals = 2;
constexpr int kTooltipDecimals = 3;
constexpr unsigned char kFirstPrintableByte = 0x20;

constexpr const char* kUsedColour = "#1f4e9a";
constexpr const char* kExcludedColour = "#c0392b";
constexpr const char* kGridColour = "#e4e4e4";
constexpr const char* kAxisColour = "#333333";
constexpr const char* kZeroLineColour = "#555555";

std::string Num(double value) { return FormatFixed(value, kCoordinateDecimals); }

/// Text for XML: the five special characters escaped, control characters (but tab) dropped.
std::string Escape(const std::string& text) {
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
      case '\'':
        escaped += "&apos;";
        break;
      default:
        if (static_cast<unsigned char>(c) >= kFirstPrintableByte || c == '\t') escaped += c;
    }
  }
  return escaped;
}

std::string Line(double x1, double y1, double x2, double y2, const char* colour, double width) {
  return "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
         Num(y2) + "\" stroke=\"" + colour + "\" stroke-width=\"" + Num(width) + "\"/>\n";
}

std::string Text(double x, double y, const char* anchor, double size, const std::string& content,
                 const std::string& extra = std::string()) {
  return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor +
         "\" font-size=\"" + Num(size) + "\"" + extra + ">" + Escape(content) + "</text>\n";
}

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

  std::string svg = Text(left, top + kPanelTop - kFontSize, "start", kFontSize,
                         after ? "After: fitted constants" : "Before: starting constants",
                         " font-weight=\"bold\"");
  for (const double value : xTicks.values) {
    svg += Line(x(value), plotTop, x(value), plotBottom, kGridColour, kThinLine);
    svg += Line(x(value), plotBottom, x(value), plotBottom + kTickLength, kAxisColour, kThinLine);
    svg += Text(x(value), plotBottom + kTickLength + kTickLabelGap + kFontSize, "middle", kFontSize,
                FormatFixed(value, xTicks.decimals));
  }
  for (const double value : yTicks.values) {
    svg += Line(left, y(value), right, y(value), kGridColour, kThinLine);
    svg += Line(left - kTickLength, y(value), left, y(value), kAxisColour, kThinLine);
    // A third of the font size centres the label's digits on the tick.
    svg += Text(left - kTickLength - kTickLabelGap, y(value) + kFontSize / 3.0, "end", kFontSize,
                FormatFixed(value, yTicks.decimals));
  }
  svg += Line(left, y(0.0), right, y(0.0), kZeroLineColour, kMarkLine);
  svg += "<rect x=\"" + Num(left) + "\" y=\"" + Num(plotTop) + "\" width=\"" + Num(right - left) +
         "\" height=\"" + Num(plotBottom - plotTop) + "\" fill=\"none\" stroke=\"" + kAxisColour +
         "\" stroke-width=\"" + Num(kThinLine) + "\"/>\n";
  const double labelY = (plotTop + plotBottom) / 2.0;
  svg += Text(kYLabelFromLeft, labelY, "middle", kFontSize, "mass error [ppm]",
              " transform=\"rotate(-90 " + Num(kYLabelFromLeft) + " " + Num(labelY) + ")\"");

  for (const CalibrantResult& calibrant : result.calibrants) {
    const double error = after ? calibrant.errorAfterPpm : calibrant.errorBeforePpm;
    if (calibrant.status == CalibrantResult::Status::kUnmatched || !std::isfinite(error)) continue;
    const double cx = x(calibrant.referenceMass);
    const double cy = y(error);
    const std::string tooltip =
        "<title>" +
        Escape((calibrant.name.empty() ? std::string() : calibrant.name + ", ") + "m/z " +
               FormatShortest(calibrant.referenceMass) + ": " +
               FormatFixed(error, kTooltipDecimals) + " ppm, " + StatusName(calibrant.status)) +
        "</title>";
    if (calibrant.status == CalibrantResult::Status::kUsed) {
      svg += "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(kPointRadius) +
             "\" fill=\"" + kUsedColour + "\">" + tooltip + "</circle>\n";
    } else {
      svg += "<g stroke=\"" + std::string(kExcludedColour) + "\" stroke-width=\"" + Num(kMarkLine) +
             "\">" + tooltip;
      svg += Line(cx - kCrossHalfSize, cy - kCrossHalfSize, cx + kCrossHalfSize,
                  cy + kCrossHalfSize, kExcludedColour, kMarkLine);
      svg += Line(cx - kCrossHalfSize, cy + kCrossHalfSize, cx + kCrossHalfSize,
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
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" +
         Num(kHeight) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += Text(
      kWidth / 2.0, kTitleHeight / 2.0 + kTitleFontSize / 3.0, "middle", kTitleFontSize,
      "Calibration from peaks: " + std::filesystem::path(result.peaksSource).filename().string() +
          " (" + ModelName(result.model) + "; " + std::to_string(result.usedCount) + " used, " +
          std::to_string(result.excludedCount) + " excluded \xC3\x97, " +
          std::to_string(result.unmatchedCount) + " unmatched)",
      " font-weight=\"bold\"");
  svg += Panel(result, xTicks, kTitleHeight, false);
  svg += Panel(result, xTicks, kTitleHeight + kPanelHeight, true);
  svg += Text((kMarginLeft + kWidth - kMarginRight) / 2.0, kHeight - kFontSize / 2.0, "middle",
              kFontSize, "reference m/z [Da]");
  svg += "</svg>\n";
  return svg;
}

}  // namespace Tavix::Host
