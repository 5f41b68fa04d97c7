// The QC plot of a recalibration as an SVG image.
#include "host/recalibrate/RecalibratePlot.h"

#include <algorithm>
#include <cmath>

#include "host/plot/PlotAxis.h"
#include "host/plot/PlotFrame.h"
#include "host/plot/PlotStyle.h"
#include "host/plot/SvgWriting.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

// Canvas and panels, in SVG user units (pixels at 100 %).
constexpr double kWidth = 900.0;
// The height of a whole panel with its margins: 320 less 40 above and 50 below leaves 230 for the
// drawing.
constexpr double kPanelHeight = 320.0;
constexpr double kLegendMargin = 170.0;  // right of the plot: room for the legend
constexpr double kTitleHeight = 50.0;
constexpr double kPanelTop = 40.0;
constexpr double kPanelBottom = 50.0;
// The title takes 0 to 50, the upper panel 50 to 370 and the lower one 370 to 690.
constexpr double kHeight = kTitleHeight + 2.0 * kPanelHeight;
constexpr double kSmallDotRadius = 1.6;
constexpr double kCrossHalfSize = 2.5;
constexpr double kDriftLine = 2.0;
constexpr double kLegendRow = 18.0;
constexpr int kTickTarget = 6;
constexpr double kSecondsPerMinute = 60.0;
/// The error axis spans this quantile of the used errors' magnitudes, with headroom, so that one
/// wild value does not flatten the rest; and at least ±kMinimumErrorRangePpm.
constexpr double kAxisQuantile = 0.995;
// With a quantile of 5 ppm the axis is asked to reach 6 ppm either way.
constexpr double kYHeadroom = 1.2;
// Also the answer when there are no errors at all, which keeps the axis from having no height.
constexpr double kMinimumHalfHeightPpm = 1.0;

/// One colour per lock mass, repeated beyond ten (the categorical palette of matplotlib's tab10).
constexpr const char* kLockColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b",
                                        "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#d62728"};
/// Colours of the drift lines at the lowest, middle and highest lock mass.
constexpr const char* kDriftColours[] = {"#000000", "#444444", "#888888"};

// Dots and legend both take their colour from here, so they agree. Lock mass 12 gets 12 % 10 = 2,
// the third colour.
const char* LockColour(std::size_t lock) {
  return kLockColours[lock % (sizeof(kLockColours) / sizeof(kLockColours[0]))];
}

/// A dot in the colour of the group around it.
std::string Dot(double cx, double cy) {
  return "<circle cx=\"" + SvgNumber(cx) + "\" cy=\"" + SvgNumber(cy) + "\" r=\"" +
         SvgNumber(kSmallDotRadius) + "\"/>\n";
}

// Two crossing diagonals that carry their own colour, unlike a dot, so crosses can be drawn
// outside the lock masses' groups.
std::string Cross(double cx, double cy) {
  return SvgLine(cx - kCrossHalfSize, cy - kCrossHalfSize, cx + kCrossHalfSize, cy + kCrossHalfSize,
                 kSetApartColour, kThinLine) +
         SvgLine(cx - kCrossHalfSize, cy + kCrossHalfSize, cx + kCrossHalfSize, cy - kCrossHalfSize,
                 kSetApartColour, kThinLine);
}

/// The half-height of an error axis over `errors`.
double HalfHeight(std::vector<double> magnitudes) {
  // The subtraction of 1 below needs at least one value. The vector is taken by value because the
  // selection reorders it.
  if (magnitudes.empty()) return kMinimumHalfHeightPpm;
  // The index is rounded down: 101 magnitudes give 99.5, hence index 99, so the largest, at index
  // 100, does not set the scale. A single value gives index 0.
  const std::size_t at =
      static_cast<std::size_t>(kAxisQuantile * static_cast<double>(magnitudes.size() - 1));
  // Puts only the wanted element in its sorted place, which costs less than sorting everything.
  std::nth_element(magnitudes.begin(), magnitudes.begin() + static_cast<std::ptrdiff_t>(at),
                   magnitudes.end());
  return std::max(magnitudes[at] * kYHeadroom, kMinimumHalfHeightPpm);
}

}  // namespace

// Appends the elements in painting order, later ones covering earlier ones. The points, their
// weights and their errors after correction share one index, as do the spectra and the times; a
// point's `spectrum` and `lock` index summary.times and summary.locks.
std::string RenderRecalibratePlot(const RecalibrateSummary& summary) {
  const Recalibration& r = summary.recalibration;
  double tLow = HUGE_VAL;
  double tHigh = -HUGE_VAL;
  for (const double t : summary.times) {
    tLow = std::min(tLow, t / kSecondsPerMinute);
    tHigh = std::max(tHigh, t / kSecondsPerMinute);
  }
  const AxisTicks xTicks = MakeAxisTicks(tLow, tHigh, kTickTarget);
  const double left = kMarginLeft;
  const double right = kWidth - kLegendMargin;
  // Rounded up so that no more than kMaxPlotDots points are drawn: one point more than twice the
  // limit gives a stride of 3, not 2.
  const std::size_t stride =
      r.points.size() > kMaxPlotDots ? (r.points.size() + kMaxPlotDots - 1) / kMaxPlotDots : 1;

  // The drift lines: p at the lowest, middle and highest lock mass found.
  std::vector<double> foundMz;
  {
    // Marks the lock masses that have at least one point, rejected points included; the others get
    // no drift line.
    std::vector<bool> found(summary.locks.size(), false);
    for (const LockPoint& point : r.points) found[point.lock] = true;
    for (std::size_t lock = 0; lock < summary.locks.size(); ++lock) {
      if (found[lock]) foundMz.push_back(summary.locks[lock].mz);
    }
    std::sort(foundMz.begin(), foundMz.end());
  }
  std::vector<double> driftMz;
  if (!foundMz.empty()) {
    // With four found, the middle is index 2, the third lowest. One found lock mass gives three
    // equal entries and two give a repeated one; as the list is sorted, unique leaves one or two
    // lines.
    driftMz = {foundMz.front(), foundMz[foundMz.size() / 2], foundMz.back()};
    driftMz.erase(std::unique(driftMz.begin(), driftMz.end()), driftMz.end());
  }

  std::string svg = SvgDocumentStart(kWidth, kHeight);
  svg += SvgText(kWidth / 2.0, kTitleHeight / 2.0 - kTitleFontSize / 6.0, "middle", kTitleFontSize,
                 "Lock-mass recalibration: " + TitleFileName(summary.runName) + " (" +
                     PpmModelName(r.settings.model) + ")",
                 " font-weight=\"bold\"");
  svg += SvgText(kWidth / 2.0, kTitleHeight / 2.0 + kTitleFontSize, "middle", kFontSize,
                 std::to_string(summary.times.size()) + " MS1 spectra, " +
                     std::to_string(r.usedPoints) + " lock masses used, " +
                     std::to_string(r.rejectedPoints) + " rejected \xC3\x97" +
                     (stride > 1 ? ", every " + std::to_string(stride) + "th shown" : ""));

  // Both panels share the time axis, but each works out its own error axis, so equal heights need
  // not mean equal errors. Rejected points and drift lines appear only in the first.
  for (const bool after : {false, true}) {
    const double top = kTitleHeight + (after ? kPanelHeight : 0.0);
    std::vector<double> magnitudes;
    for (std::size_t i = 0; i < r.points.size(); ++i) {
      // Rejected points do not stretch the axis. This loop takes every point, not every stride-th,
      // so thinning the dots does not change the scale.
      if (!(r.weights[i] > 0.0)) continue;
      const double error = after ? r.errorsAfterPpm[i] : r.points[i].errorPpm;
      if (std::isfinite(error)) magnitudes.push_back(std::fabs(error));
    }
    // The drift lines are drawn in this panel only, so their values count towards its axis alone.
    if (!after) {
      for (const SpectrumRecalibration& spectrum : r.spectra) {
        if (spectrum.drift.source == ModelSource::kNone) continue;
        for (const double mz : driftMz) {
          magnitudes.push_back(std::fabs(EvaluatePpm(spectrum.drift.coefficients, mz)));
        }
      }
    }
    const double half = HalfHeight(std::move(magnitudes));
    const AxisTicks yTicks = MakeAxisTicks(-half, half, kTickTarget);
    // The frame's x range is retention time in minutes.
    const PlotFrame frame{
        left,         right,        top + kPanelTop, top + kPanelHeight - kPanelBottom,
        xTicks.lower, xTicks.upper, yTicks.lower,    yTicks.upper};
    auto x = [&frame](double minutes) { return frame.X(minutes); };
    // An error beyond the axis is drawn at its edge instead of outside the panel: on an axis of ±6
    // ppm, 40 ppm appears at 6.
    auto clampY = [&](double error) {
      return frame.Y(std::clamp(error, yTicks.lower, yTicks.upper));
    };
    svg += PanelAround(frame, xTicks, yTicks,
                       after ? "After: corrected through the HPC transformator"
                             : "Before: as measured, with the fitted drift",
                       kThinLine);
    // One group per lock mass, its colour given once (a run has thousands of dots); the
    // rejected crosses last, above the dots.
    std::vector<std::string> groups(summary.locks.size());
    std::string crosses;
    for (std::size_t i = 0; i < r.points.size(); i += stride) {
      const bool used = r.weights[i] > 0.0;
      if (after && !used) continue;
      const double error = after ? r.errorsAfterPpm[i] : r.points[i].errorPpm;
      // Clamping does not remove NaN, which would otherwise end up as a coordinate in the SVG.
      if (!std::isfinite(error)) continue;
      const double cx = x(summary.times[r.points[i].spectrum] / kSecondsPerMinute);
      if (used) {
        groups[r.points[i].lock] += Dot(cx, clampY(error));
      } else {
        crosses += Cross(cx, clampY(error));
      }
    }
    for (std::size_t lock = 0; lock < groups.size(); ++lock) {
      if (groups[lock].empty()) continue;
      svg += "<g fill=\"" + std::string(LockColour(lock)) + "\">\n" + groups[lock] + "</g>\n";
    }
    svg += crosses;
    if (!after) {
      for (std::size_t line = 0; line < driftMz.size(); ++line) {
        std::string path;
        // Takes every spectrum, without the stride. One without a model is passed over and the
        // line joins its neighbours directly: with spectrum 1 missing, the path moves to spectrum
        // 0 and draws on to spectrum 2.
        for (std::size_t s = 0; s < r.spectra.size(); ++s) {
          if (r.spectra[s].drift.source == ModelSource::kNone) continue;
          path += (path.empty() ? "M" : " L") + SvgNumber(x(summary.times[s] / kSecondsPerMinute)) +
                  " " +
                  SvgNumber(clampY(EvaluatePpm(r.spectra[s].drift.coefficients, driftMz[line])));
        }
        if (path.empty()) continue;
        svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + kDriftColours[line] +
               "\" stroke-width=\"" + SvgNumber(kDriftLine) + "\"><title>" +
               EscapeXml("fitted drift at m/z " + FormatShortest(driftMz[line])) +
               "</title></path>\n";
      }
    }
  }
  // Legend: the lock masses' colours, the rejected mark and the drift lines.
  double legendY = kTitleHeight + kPanelTop + kFontSize;
  const double legendX = right + 15.0;
  // Lists every lock mass of the table, even one never found in the run. The marks are raised by a
  // third of the font size to sit level with the middle of the text.
  for (std::size_t lock = 0; lock < summary.locks.size(); ++lock) {
    svg += "<g fill=\"" + std::string(LockColour(lock)) + "\">" +
           Dot(legendX, legendY - kFontSize / 3.0) + "</g>\n";
    svg += SvgText(legendX + 10.0, legendY, "start", kFontSize,
                   "m/z " + FormatFixed(summary.locks[lock].mz, 2));
    legendY += kLegendRow;
  }
  svg += Cross(legendX, legendY - kFontSize / 3.0);
  svg += SvgText(legendX + 10.0, legendY, "start", kFontSize, "rejected");
  legendY += kLegendRow;
  // Uses the same index as the drawing above, so each entry has its line's colour.
  for (std::size_t line = 0; line < driftMz.size(); ++line) {
    svg += SvgLine(legendX - 6.0, legendY - kFontSize / 3.0, legendX + 6.0,
                   legendY - kFontSize / 3.0, kDriftColours[line], kDriftLine);
    svg += SvgText(legendX + 10.0, legendY, "start", kFontSize,
                   "drift at " + FormatFixed(driftMz[line], 0));
    legendY += kLegendRow;
  }
  // One label serves both panels, centred on the plot area and not on the canvas, which also holds
  // the legend.
  svg += SvgText((left + right) / 2.0, kHeight - kFontSize / 2.0, "middle", kFontSize,
                 "retention time [min]");
  svg += SvgDocumentEnd();
  return svg;
}

}  // namespace Tavix::Host
