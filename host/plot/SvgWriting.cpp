// Small writers of SVG elements and attribute values.
#include "host/plot/SvgWriting.h"

#include <cassert>
#include <cmath>

#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// Coordinates are kept to a hundredth of a pixel: far below what a screen shows.
constexpr double kCoordinateScale = 100.0;
/// Bytes below the space are control characters, which XML 1.0 text may not hold (but tab).
constexpr unsigned char kFirstPrintableByte = 0x20;

}  // namespace

std::string SvgNumber(double value) {
  assert(std::isfinite(value) && "SVG coordinates must be finite");
  if (!std::isfinite(value)) return "0";
  const double rounded = std::round(value * kCoordinateScale) / kCoordinateScale;
  // -0 would print as "-0".
  return FormatShortest(rounded == 0.0 ? 0.0 : rounded);
}

std::string EscapeXml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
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
        if (static_cast<unsigned char>(c) >= kFirstPrintableByte || c == '\t') escaped += c;
    }
  }
  return escaped;
}

std::string SvgLine(double x1, double y1, double x2, double y2, const char* colour, double width) {
  return "<line x1=\"" + SvgNumber(x1) + "\" y1=\"" + SvgNumber(y1) + "\" x2=\"" + SvgNumber(x2) +
         "\" y2=\"" + SvgNumber(y2) + "\" stroke=\"" + colour + "\" stroke-width=\"" +
         SvgNumber(width) + "\"/>\n";
}

std::string SvgText(double x, double y, const char* anchor, double size, std::string_view content,
                    std::string_view extra) {
  return "<text x=\"" + SvgNumber(x) + "\" y=\"" + SvgNumber(y) + "\" text-anchor=\"" + anchor +
         "\" font-size=\"" + SvgNumber(size) + "\"" + std::string(extra) + ">" +
         EscapeXml(content) + "</text>\n";
}

}  // namespace Tavix::Host
