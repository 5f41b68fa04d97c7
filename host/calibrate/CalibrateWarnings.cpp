// The warnings of a calibrate run.
#include "host/calibrate/CalibrateWarnings.h"

#include <cmath>

#include "host/calibrate/LeaveOneOut.h"
#include "host/fit/TimeLawFit.h"
#include "host/text/NumberText.h"
#include "host/text/ReportLayout.h"
#include "host/text/Wording.h"

namespace Tavix::Host {
namespace {

// Turns a finished calibrate result into sentences of advice, without changing the result or
// printing anything. The checks run one after another in a fixed order and do not exclude each
// other, so one run can give several warnings or an empty list. Long lists are cut short: the
// first few items are named and the rest counted or marked with dots. The gates that refuse a
// calibration are not consulted here.
constexpr double kPercent = 100.0;

std::string NameOf(const CalibrateResult& result, const CalibrantResult& calibrant) {
  const std::string where = result.calibrantsSource + ":" + std::to_string(calibrant.line);
  return calibrant.name.empty()
             ? "the calibrant at " + where
             : "the calibrant " + QuoteForMessage(calibrant.name) + " (" + where + ")";
}

}  // namespace

std::vector<std::string> CollectCalibrateWarnings(const CalibrateResult& result) {
  std::vector<std::string> warnings;
  // Both are prediction errors over the same interior calibrants: the starting law predicts
  // them without any fit, the fitted law from the others' fit.
  if (std::isfinite(result.leaveOneOutPpm) && std::isfinite(result.interiorBeforePpm) &&
      result.leaveOneOutPpm > result.interiorBeforePpm) {
    // A NaN on either side means there is nothing to compare, which the finite checks keep silent.
    // Equal errors give no warning either.
    warnings.push_back(
        "the calibration is worse after than before: its interior leave-one-out "
        "error is " +
        FormatFixed(result.leaveOneOutPpm, kPpmDecimals) +
        " ppm, the RMS error of the starting constants over the same calibrants " +
        FormatFixed(result.interiorBeforePpm, kPpmDecimals) + " ppm");
  }
  if (result.duplicateCount > 0) {
    std::string named;
    // Bounded by both the list and the limit, while the total comes from duplicateCount: 7
    // duplicates give five names and then dots.
    for (std::size_t i = 0; i < result.duplicates.size() && i < kListedDuplicates; ++i) {
      named += (i > 0 ? "; " : "") + result.duplicates[i];
    }
    warnings.push_back(std::to_string(result.duplicateCount) +
                       " calibrants repeat an earlier one and are left out of matching: " + named +
                       (result.duplicateCount > kListedDuplicates ? "; ..." : ""));
  }
  if (result.nonPhysicalPeakCount > 0) {
    std::string lines;
    // No limit is needed here because the list holds only the first lines; the dots follow when
    // the total exceeds its length.
    for (std::size_t i = 0; i < result.nonPhysicalPeakLines.size(); ++i) {
      lines += (i > 0 ? ", " : "") + result.peaksSource + ":" +
               std::to_string(result.nonPhysicalPeakLines[i]);
    }
    warnings.push_back(
        std::to_string(result.nonPhysicalPeakCount) +
        " peaks have flight times no ion gives under the starting law (not above "
        "c1, or beyond " +
        FormatShortest(kLongestFlightFactor) +
        " times the heaviest calibrant's) and are ignored: " + lines +
        (result.nonPhysicalPeakCount > result.nonPhysicalPeakLines.size() ? ", ..." : ""));
  }
  // The minimum for a fit is constants + 1, so one more makes constants + 2: for three constants,
  // 5. Leaving one out then still keeps enough points to fit.
  const std::size_t fewest = MinimumFitPoints(result.model) + 1;
  if (result.usedCount < fewest) {
    warnings.push_back("only " + std::to_string(result.usedCount) +
                       " calibrants are used, fewer than the " + std::to_string(fewest) +
                       " (constants + 2) that give the fit a check: the leave-one-out error is "
                       "unavailable");
  }
  const std::size_t lost = result.unmatchedCount + result.excludedCount;
  const auto total = static_cast<double>(result.calibrants.size());
  // The comparison is strict: 5 lost of 20 is exactly a quarter and passes, 6 gives a warning of
  // 30%. For an empty table 0 > 0 is false, so the division by the total is not reached.
  if (static_cast<double>(lost) > kLargeLossShare * total) {
    warnings.push_back(std::to_string(lost) + " of " + std::to_string(result.calibrants.size()) +
                       " calibrants (" +
                       FormatFixed(kPercent * static_cast<double>(lost) / total, 0) +
                       "%) are unmatched or excluded: check the calibrant table and the "
                       "starting constants");
  }
  std::size_t ambiguous = 0;
  for (const CalibrantResult& calibrant : result.calibrants) {
    if (calibrant.status == CalibrantResult::Status::kUnmatched || !calibrant.Ambiguous()) continue;
    // Counting goes on past the limit so that the closing line knows the rest: 23 ambiguous
    // matches give 20 lines and one for 3 more.
    if (++ambiguous > kListedAmbiguousMatches) continue;
    warnings.push_back(NameOf(result, calibrant) +
                       " matched ambiguously: " + std::to_string(calibrant.peaksInWindow) +
                       " peaks lie in its window; the nearest free one was taken");
  }
  if (ambiguous > kListedAmbiguousMatches) {
    warnings.push_back(
        "... and " +
        CountOf(ambiguous - kListedAmbiguousMatches, "more calibrant", "more calibrants") +
        " matched ambiguously");
  }
  // Not settled means the rounds ran out while the matched set was still changing, so another
  // round might have chosen other peaks.
  if (!result.converged) {
    warnings.push_back("the matched set still changed in the last of " +
                       std::to_string(result.windowsPpm.size()) + " matching rounds");
  }
  return warnings;
}

}  // namespace Tavix::Host
