// Small writers of SVG elements and attribute values.
#include "host/plot/SvgWriting.h"

#include <cassert>
#include <cmath>
#include <filesystem>

#include "host/plot/PlotStyle.h"
#include "host/text/NumberText.h"
#include "host/text/Utf8Text.h"

namespace Tavix::Host {
namespace {

/// Coordinates are kept to a hundredth of a pixel: far below what a screen shows.
constexpr double kCoordinateScale = 100.0;
/// Bytes below the space are control characters, which XML 1.0 text may not hold (but tab).
constexpr unsigned char kFirstPrintableByte = 0x20;
/// U+FFFE and U+FFFF in UTF-8: well-formed, but not characters that XML 1.0 documents may hold.
constexpr std::string_view kNotXmlFFFE = "\xEF\xBF\xBE";
constexpr std::string_view kNotXmlFFFF = "\xEF\xBF\xBF";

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
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= kFirstNonAsciiByte) {
      // Readers refuse a document that is not UTF-8: each ill-formed part becomes U+FFFD, as
      // in the JSON output, and so do the two code points XML does not allow.
      std::size_t illFormed = 0;
      const std::size_t length = Utf8SequenceLength(text.substr(i), illFormed);
      const std::string_view sequence = text.substr(i, length);
      if (length == 0 || sequence == kNotXmlFFFE || sequence == kNotXmlFFFF) {
        escaped += kReplacementCharacter;
      } else {
        escaped += sequence;
      }
      i += length == 0 ? illFormed : length;
      continue;
    }
    ++i;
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

std::string SvgDocumentStart(double width, double height) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         SvgNumber(width) + "\" height=\"" + SvgNumber(height) + "\" viewBox=\"0 0 " +
         SvgNumber(width) + " " + SvgNumber(height) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

std::string SvgDocumentEnd() { return "</svg>\n"; }

std::string SvgRect(double x, double y, double width, double height, std::string_view attributes) {
  return "<rect x=\"" + SvgNumber(x) + "\" y=\"" + SvgNumber(y) + "\" width=\"" + SvgNumber(width) +
         "\" height=\"" + SvgNumber(height) + "\" " + std::string(attributes) + "/>\n";
}

std::string SvgDot(double x, double y, const char* colour, std::string_view tooltip) {
  std::string dot = "<circle cx=\"" + SvgNumber(x) + "\" cy=\"" + SvgNumber(y) + "\" r=\"" +
                    SvgNumber(kDotRadius) + "\" fill=\"" + colour + "\"";
  if (tooltip.empty()) return dot + "/>\n";
  return dot + "><title>" + EscapeXml(tooltip) + "</title></circle>\n";
}

std::string TitleFileName(const std::string& path) {
  return std::filesystem::u8path(path).filename().u8string();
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
