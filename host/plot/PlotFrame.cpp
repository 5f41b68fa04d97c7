// The plot area of an error plot and what is drawn around it.
#include "host/plot/PlotFrame.h"

#include <algorithm>

#include "host/plot/PlotStyle.h"
#include "host/plot/SvgWriting.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// Room above the largest error and the band, relative to them, so that no point sits on the
/// frame.
constexpr double kErrorHeadroom = 1.15;

/// Data to pixels without overflow: the halves of the differences are taken, so that a range
/// near the largest double still maps.
double MapLinearly(double value, double dataLow, double dataHigh, double pixelLow,
                   double pixelHigh) {
  // The range must not be empty, or this divides by zero; MakeAxisTicks widens an empty one. For
  // 300 in 100 to 500 it gives (150 - 50) / (250 - 50) = 0.5, the middle of the pixel span.
  const double fraction = (value / 2.0 - dataLow / 2.0) / (dataHigh / 2.0 - dataLow / 2.0);
  return pixelLow + fraction * (pixelHigh - pixelLow);
}

}  // namespace

double PlotFrame::X(double mass) const { return MapLinearly(mass, massLow, massHigh, left, right); }

double PlotFrame::Y(double errorPpm) const {
  // Bottom is passed as the low pixel because y grows downwards. With bottom 430, top 60 and
  // errors from -1 to 1, an error of 0.5 has fraction 0.75 and lands at 430 - 277.5 = 152.5.
  return MapLinearly(errorPpm, errorLow, errorHigh, bottom, top);
}

double ErrorAxisHalfHeight(double largestErrorPpm, double bandPpm) {
  // The outer min comes last so that a product that overflows to infinity still ends at the upper
  // limit. Errors up to 2 with a band of 5 give 5.75; 0.1 and 0.2 give 0.23, raised to 0.5.
  return std::min(
      std::max({largestErrorPpm * kErrorHeadroom, bandPpm * kErrorHeadroom, kMinimumErrorRangePpm}),
      kMaximumErrorRangePpm);
}

std::string XGridLine(const PlotFrame& frame, double mass) {
  return SvgLine(frame.X(mass), frame.top, frame.X(mass), frame.bottom, kGridColour, kThinLine);
}

std::string YGridLine(const PlotFrame& frame, double errorPpm) {
  return SvgLine(frame.left, frame.Y(errorPpm), frame.right, frame.Y(errorPpm), kGridColour,
                 kThinLine);
}

std::string XTick(const PlotFrame& frame, double mass, int decimals) {
  const double x = frame.X(mass);
  // SVG places text by its baseline, so the font size is added to keep the label below the tick:
  // with bottom at 430 the baseline is 430 + 6 + 4 + 13 = 453.
  return SvgLine(x, frame.bottom, x, frame.bottom + kTickLength, kAxisColour, kThinLine) +
         SvgText(x, frame.bottom + kTickLength + kTickLabelGap + kFontSize, "middle", kFontSize,
                 FormatFixed(mass, decimals));
}

std::string YTick(const PlotFrame& frame, double errorPpm, int decimals) {
  const double y = frame.Y(errorPpm);
  return SvgLine(frame.left - kTickLength, y, frame.left, y, kAxisColour, kThinLine) +
         SvgText(frame.left - kTickLength - kTickLabelGap, y + kBaselineToCentre, "end", kFontSize,
                 FormatFixed(errorPpm, decimals));
}

std::string FrameBox(const PlotFrame& frame) {
  return SvgRect(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 std::string("fill=\"none\" stroke=\"") + kAxisColour + "\" stroke-width=\"" +
                     SvgNumber(kThinLine) + "\"");
}

std::string ZeroLine(const PlotFrame& frame, double width) {
  // Nothing clips the line here: it lies inside the frame only if the error range includes 0, as a
  // symmetric axis does.
  return SvgLine(frame.left, frame.Y(0.0), frame.right, frame.Y(0.0), kZeroLineColour, width);
}

std::string XAxisLabel(const PlotFrame& frame, double baseline) {
  return SvgText((frame.left + frame.right) / 2.0, baseline, "middle", kFontSize,
                 "reference m/z [Da]");
}

std::string YAxisLabel(const PlotFrame& frame) {
  const double y = (frame.top + frame.bottom) / 2.0;
  // The rotation turns about the text's own anchor. Without that centre it would turn about the
  // canvas origin and carry the label out of place.
  return SvgText(
      kYLabelFromLeft, y, "middle", kFontSize, "mass error [ppm]",
      " transform=\"rotate(-90 " + SvgNumber(kYLabelFromLeft) + " " + SvgNumber(y) + ")\"");
}

std::string PanelAround(const PlotFrame& frame, const AxisTicks& xTicks, const AxisTicks& yTicks,
                        const std::string& heading, double zeroLineWidth) {
  std::string svg = SvgText(frame.left, frame.top - kFontSize, "start", kFontSize, heading,
                            " font-weight=\"bold\"");
  // SVG paints later elements over earlier ones, so the grid goes first, then the zero line covers
  // the grid line at 0 and the frame covers the grid's ends. Data points must be appended after
  // this string to lie on top.
  for (const double value : xTicks.values) {
    svg += XGridLine(frame, value);
    svg += XTick(frame, value, xTicks.decimals);
  }
  for (const double value : yTicks.values) {
    svg += YGridLine(frame, value);
    svg += YTick(frame, value, yTicks.decimals);
  }
  svg += ZeroLine(frame, zeroLineWidth);
  svg += FrameBox(frame);
  // Only the error axis is labelled here; the m/z label needs a baseline this function isn't
  // given, so callers add XAxisLabel themselves.
  svg += YAxisLabel(frame);
  return svg;
}

}  // namespace Tavix::Host
