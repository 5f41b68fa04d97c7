// Small writers of SVG elements and attribute values, shared by the host's plots.
//
//   svg += SvgLine(90, 430, 770, 430, "#333333", 1.0);
//   svg += SvgText(430, 480, "middle", 13.0, "reference m/z [Da]");
#pragma once

#include <string>
#include <string_view>

namespace Tavix::Host {

/// A coordinate or length: rounded to a hundredth of a pixel, in its shortest form ("90",
/// "60.5"). Callers pass finite values only (asserted); a non-finite one is written as 0 rather
/// than as text an SVG reader refuses.
std::string SvgNumber(double value);

/// `text` with the XML special characters escaped, the control characters that XML 1.0 text
/// may not hold (all but tab) left out, and every ill-formed UTF-8 part (and U+FFFE, U+FFFF)
/// written as U+FFFD, so that the document is well-formed whatever a name holds.
std::string EscapeXml(std::string_view text);

/// The start of a self-contained SVG document of `width` by `height` pixels: the XML declaration,
/// the <svg> element with the plots' font, and a white background. SvgDocumentEnd closes it.
std::string SvgDocumentStart(double width, double height);
std::string SvgDocumentEnd();

/// A <rect> element; `attributes` (fill, stroke, ...) follow its geometry after a space.
std::string SvgRect(double x, double y, double width, double height, std::string_view attributes);

/// A filled <circle> of kDotRadius at (x, y); `tooltip`, when not empty, becomes its <title>.
std::string SvgDot(double x, double y, const char* colour, std::string_view tooltip);

/// The last part of the UTF-8 path `path` ("mix.csv" of "data/mix.csv"), as a plot's title names
/// its input; a name without folders ("standard input") as it is.
std::string TitleFileName(const std::string& path);

/// A <line> element.
std::string SvgLine(double x1, double y1, double x2, double y2, const char* colour, double width);

/// A <text> element; `extra` holds further attributes, starting with a space.
std::string SvgText(double x, double y, const char* anchor, double size, std::string_view content,
                    std::string_view extra = {});

}  // namespace Tavix::Host
