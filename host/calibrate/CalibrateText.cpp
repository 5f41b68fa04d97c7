// The calibrate report as text for a person.
#include "host/calibrate/CalibrateText.h"

#include <cmath>

#include "host/calibrate/OutlierRejection.h"
#include "host/text/NumberText.h"
#include "host/text/ReportLayout.h"
#include "host/text/TerminalText.h"
#include "host/text/TextTable.h"
#include "host/text/Wording.h"

namespace Tavix::Host {
namespace {

/// The match windows to 0.1 ppm: they are widths a person chose or the matching widened to.
constexpr int kWindowDecimals = 1;
// Takes the place of a figure that does not exist, such as a NaN or the fit SD of the starting
// constants, which no fit produced.
constexpr const char* kNoValue = "-";
constexpr const char* kPlusMinus = "\xC2\xB1";

// A NaN or an infinity prints as a dash, so a calibrant without a peak or an error that could not
// be formed never shows up as a number.
std::string Fixed(double value, int decimals) {
  return std::isfinite(value) ? FormatFixed(value, decimals) : std::string(kNoValue);
}

// The plus sign is chosen from the value before rounding: a tiny positive error that rounds to
// zero still shows its plus, while an exact zero carries no sign.
std::string SignedPpm(double value) {
  if (!std::isfinite(value)) return kNoValue;
  return (value > 0.0 ? "+" : "") + FormatFixed(value, kPpmDecimals);
}

// A standard deviation cannot be negative, so any negative value is the mark for one that could
// not be formed and must not be printed as a figure.
std::string Unbiased(const CalibrationFigures& figures) {
  if (figures.stdDevPpmUnbiased < 0.0) return "unavailable";
  return FormatFixed(figures.stdDevPpmUnbiased, kPpmDecimals);
}

// Tells the matching in the order it ran: the start window, the agreement of round 1, the common
// offset, then one window per round. The number of rounds is the number of windows, so windows of
// 50, 12.34 and 8 ppm print as 50.0, 12.3 and 8.0 and count as 3 rounds.
std::string MatchingLine(const CalibrateResult& result) {
  // The start window is printed in shortest form, so a width such as 12.25 ppm is not rounded,
  // unlike the windows of the rounds below.
  std::string text = "Matching: nearest peak in m/z, one calibrant per peak; start window " +
                     std::string(kPlusMinus) + FormatShortest(result.startWindowPpm) + " ppm";
  // The number expected by chance stands beside the number found because agreement means little
  // when the two are close. It is an expectation and need not be whole, hence the decimal.
  text += ", " + std::to_string(result.startAgreeing) +
          " calibrants agree on a correction of the starting law (" +
          FormatFixed(result.startExpectedByChance, 1) + " would by chance)";
  // With no calibrant behind the vote there is no common offset to report, and a printed zero
  // would read as a measured one.
  if (result.vote.calibrants > 0) {
    text += ", common offset " + SignedPpm(result.vote.shiftPpm) + " ppm";
  }
  text += "; windows";
  for (const double window : result.windowsPpm) {
    text += " " + std::string(kPlusMinus) + FormatFixed(window, kWindowDecimals);
  }
  text += " ppm; " + CountOf(result.windowsPpm.size(), "round", "rounds") +
          (result.converged ? ", settled" : ", not settled") + "\n";
  return text;
}

/// The interior figure, the ends apart, and the start's error over the same calibrants.
std::string LeaveOneOutLine(const CalibrateResult& result) {
  const LeaveOneOutFigure& figure = result.leaveOneOut;
  // This has to come before the figure is used: without leave-one-out errors there is nothing
  // behind its numbers. With k + 2 calibrants, leaving one out still keeps k + 1 for k constants.
  if (result.leaveOneOutErrorsPpm.empty()) {
    return "unavailable (fewer than k + 2 calibrants used)";
  }
  std::string text;
  // With no interior calibrant there is no RMS to print, but the errors at the two ends are still
  // given below.
  if (figure.interiorCount > 0) {
    text = FormatFixed(figure.interiorPpm, kPpmDecimals) + " ppm over the " +
           std::to_string(figure.interiorCount) +
           " interior calibrants (RMS of each one's error under the fit of the others; the "
           "starting constants: " +
           Fixed(result.interiorBeforePpm, kPpmDecimals) + " ppm over the same)";
  } else {
    text = "no interior calibrant";
  }
  // The ends stay out of the RMS because the fit of the others has to extrapolate to reach them,
  // which usually gives larger errors. Their signs are kept to show which way the law drifts
  // there.
  return text + "; extrapolated to the ends: lowest " + SignedPpm(figure.lowEndPpm) +
         " ppm, highest " + SignedPpm(figure.highEndPpm) + " ppm";
}

}  // namespace

// The comma goes before each constant but the first, so 1.5 and 2.25 give "1.5,2.25" with no
// trailing comma. An empty list gives just the line end.
std::string FormatConstantsLine(const std::vector<double>& constants) {
  std::string line;
  for (std::size_t j = 0; j < constants.size(); ++j) {
    line += (j > 0 ? "," : "") + FormatShortest(constants[j]);
  }
  return line + "\n";
}

// Only lays out what the result already holds; no figure is computed here, so a change of a number
// belongs where the result is filled.
std::string FormatCalibrateText(const CalibrateResult& result) {
  std::string text = "Calibration from peaks: " + EscapeForTerminal(result.peaksSource) + " (" +
                     CountOf(result.peakCount, "peak", "peaks") + ")\n";
  text += "Calibrants: " + EscapeForTerminal(result.calibrantsSource) + " (" +
          CountOf(result.calibrants.size(), "calibrant", "calibrants") + ": " +
          std::to_string(result.usedCount) + " used, " + std::to_string(result.excludedCount) +
          " excluded, " + std::to_string(result.unmatchedCount) + " unmatched)\n\n";
  text += ModelLine(result.model);
  text += "Starting constants:\n" + ConstantLines(result.startingConstants);
  // When the starting law was corrected, only a and b were fitted, yet the lines below still list
  // every constant of the model, as the corrected law is expressed in them.
  text += std::string("Fitted constants (weighted linear least squares") +
          (result.startCorrected ? " of t = a + b * t_start(m), the starting law corrected" : "") +
          ", residuals in ppm of m/z, on the " +
          CountOf(result.usedCount, "calibrant", "calibrants") + " used):\n" +
          ConstantLines(result.fittedConstants);
  text += MatchingLine(result);
  // The floor is the number of constants fitted plus 2: a corrected starting law has 2 and stops
  // at 4 calibrants, a free fit of three constants stops at 5. It must follow startCorrected, not
  // the model alone.
  text += result.rejectOutliers
              ? "Outlier rule: least trimmed squares for a start, then weighted least squares (ppm "
                "of m/z); exclude the calibrant whose studentized error lies farthest beyond the "
                "two-sided " +
                    FormatShortest(kOutlierTailProbability) +
                    " t limit, take back any within it, repeat; never below " +
                    std::to_string((result.startCorrected ? 2 : ConstantCount(result.model)) + 2) +
                    " calibrants\n"
              : "Outlier rule: off (--no-outlier-rejection): every matched calibrant is used\n";
  if (!result.modelChoice.empty())
    text += "Model chosen (--model auto): " + result.modelChoice + "\n";
  if (!result.fitChoice.empty()) text += "Constants fitted: " + result.fitChoice + "\n";

  text +=
      "\nCalibrants (error = (calibrated - reference) / reference * 1e6; before: starting "
      "constants, after: fitted):\n";
  TextTable table({{"name", Alignment::kLeft},
                   {"reference m/z [Da]", Alignment::kRight},
                   {"raw [ns]", Alignment::kRight},
                   {"before m/z [Da]", Alignment::kRight},
                   {"before [ppm]", Alignment::kRight},
                   {"after m/z [Da]", Alignment::kRight},
                   {"after [ppm]", Alignment::kRight},
                   {"status", Alignment::kLeft}});
  for (const CalibrantResult& calibrant : result.calibrants) {
    std::string status = StatusName(calibrant.status);
    if (!calibrant.reason.empty()) status += ": " + calibrant.reason;
    // An unmatched calibrant took no peak, so several peaks in its window are no ambiguous choice.
    // The warnings skip it by the same rule.
    if (calibrant.status != CalibrantResult::Status::kUnmatched && calibrant.Ambiguous()) {
      status += " (ambiguous: " + std::to_string(calibrant.peaksInWindow) + " peaks in window)";
    }
    // A calibrant without a name is identified by its line in the table, so that its row can still
    // be traced to the input.
    table.AddRow(
        {calibrant.name.empty() ? "line " + std::to_string(calibrant.line) : calibrant.name,
         Fixed(calibrant.referenceMass, kMassDecimals), Fixed(calibrant.raw, kRawDecimals),
         Fixed(calibrant.massBefore, kMassDecimals), SignedPpm(calibrant.errorBeforePpm),
         Fixed(calibrant.massAfter, kMassDecimals), SignedPpm(calibrant.errorAfterPpm), status});
  }
  text += table.Format(kReportIndent, kReportColumnGap);

  // Excluded and unmatched calibrants have rows above but do not enter these figures, so n is the
  // used count in both columns.
  text += "\nFigures on the " + CountOf(result.usedCount, "calibrant", "calibrants") +
          " used (stdDev, stdDevPpm: divisor n - 1; stdDevPpmUnbiased: divisor n - k, "
          "bias-corrected; MAD x 1.4826: the MAD scaled as for a standard deviation of many normal "
          "errors, small with few residual degrees of freedom; fit SD: the weighted residuals' "
          "standard deviation, divisor n - k):\n";
  TextTable figures(
      {{"", Alignment::kLeft}, {"before", Alignment::kRight}, {"after", Alignment::kRight}});
  const CalibrationFigures& before = result.before;
  const CalibrationFigures& after = result.after;
  figures.AddRow({"stdDev [Da]", FormatFixed(before.stdDev, kMassDecimals),
                  FormatFixed(after.stdDev, kMassDecimals)});
  figures.AddRow({"stdDevPpm [ppm]", Fixed(before.stdDevPpm, kPpmDecimals),
                  Fixed(after.stdDevPpm, kPpmDecimals)});
  figures.AddRow({"stdDevPpmUnbiased [ppm]", Unbiased(before), Unbiased(after)});
  // This k explains the divisor in the row above. The starting constants were not fitted to these
  // calibrants, so k is 0 before; with 10 calibrants used and 3 constants fitted, the divisor
  // after is 7.
  figures.AddRow({"  with k =", std::to_string(before.degreesOfFreedomUsed),
                  std::to_string(after.degreesOfFreedomUsed)});
  figures.AddRow({"median [ppm]", SignedPpm(before.spread.median), SignedPpm(after.spread.median)});
  figures.AddRow({"MAD x 1.4826 [ppm]", Fixed(before.spread.ScaledMad(), kPpmDecimals),
                  Fixed(after.spread.ScaledMad(), kPpmDecimals)});
  // The column before stays a dash because this figure comes from the weighted fit, and the
  // starting constants have none.
  figures.AddRow({"fit SD, n - k [ppm]", kNoValue, Fixed(result.spreadPpm, kPpmDecimals)});
  text += figures.Format(kReportIndent, kReportColumnGap);
  text += "\nLeave-one-out error: " + LeaveOneOutLine(result) + "\n";
  // One line for each gate that fired; a calibration that passed them all ends with the
  // leave-one-out error.
  for (const std::string& gate : result.gates) text += "Refused: " + gate + "\n";
  return text;
}

}  // namespace Tavix::Host
