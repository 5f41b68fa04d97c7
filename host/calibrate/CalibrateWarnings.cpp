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
  std::vector<double> errorsBefore;
  for (const CalibrantResult& calibrant : result.calibrants) {
    if (calibrant.status == CalibrantResult::Status::kUsed) {
      errorsBefore.push_back(calibrant.errorBeforePpm);
    }
  }
  const double beforeRms = RootMeanSquare(errorsBefore);
  if (std::isfinite(result.leaveOneOutPpm) && result.leaveOneOutPpm > beforeRms) {
    warnings.push_back("the calibration is worse after than before: its leave-one-out error is " +
                       FormatFixed(result.leaveOneOutPpm, kPpmDecimals) +
                       " ppm, the RMS error under the starting constants " +
                       FormatFixed(beforeRms, kPpmDecimals) + " ppm");
  }
  const std::size_t fewest = MinimumFitPoints(result.model) + 1;
  if (result.usedCount < fewest) {
    warnings.push_back("only " + std::to_string(result.usedCount) +
                       " calibrants are used, fewer than the " + std::to_string(fewest) +
                       " (constants + 2) that give the fit a check: the leave-one-out error is "
                       "unavailable");
  }
  const std::size_t lost = result.unmatchedCount + result.excludedCount;
  const auto total = static_cast<double>(result.calibrants.size());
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
  if (!result.converged) {
    warnings.push_back("the matched set still changed in the last of " +
                       std::to_string(result.windowsPpm.size()) + " matching rounds");
  }
  return warnings;
}

}  // namespace Tavix::Host
