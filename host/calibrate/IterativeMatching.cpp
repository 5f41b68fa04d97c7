// Calibrating from peaks: matching and robust fitting in rounds.
#include "host/calibrate/IterativeMatching.h"

#include <algorithm>
#include <string>

#include "host/fit/TimeLawFit.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

std::vector<std::size_t> PeaksOf(const std::vector<CalibrantMatch>& matches) {
  std::vector<std::size_t> peaks;
  for (const CalibrantMatch& match : matches) peaks.push_back(match.peak);
  return peaks;
}

MatchWindow FirstWindow(const SortedPeaks& peaks, const std::vector<double>& referenceMasses,
                        CalibrationUnderFit& calibration, const MatchingSettings& settings,
                        const std::optional<OffsetVote>& firstVote, OffsetVote& vote) {
  const FirstVoteWidths widths = FirstVote(settings);
  vote = firstVote ? *firstVote
                   : VoteOffset(peaks, referenceMasses, calibration, widths.searchHalfWidthPpm,
                                widths.binHalfWidthPpm);
  if (vote.calibrants >= MinimumFitPoints(calibration.Model())) {
    return MatchWindow{vote.shiftPpm, widths.binHalfWidthPpm};
  }
  return MatchWindow{0.0, settings.startWindowPpm};
}

}  // namespace

double FirstSortHalfWidthPpm(const MatchingSettings& settings) {
  return settings.startWindowPpm + kMinimumWindowPpm;
}

FirstVoteWidths FirstVote(const MatchingSettings& settings) {
  return FirstVoteWidths{settings.startWindowPpm,
                         std::min(kOffsetVoteHalfWidthPpm, settings.startWindowPpm)};
}

MatchedCalibration MatchAndFit(const std::vector<double>& peakRaws,
                               const std::vector<double>& referenceMasses,
                               CalibrationUnderFit& calibration, const MatchingSettings& settings) {
  const SortedPeaks peaks =
      SortPeaksNear(peakRaws, referenceMasses, calibration, FirstSortHalfWidthPpm(settings));
  return MatchAndFit(peaks, referenceMasses, calibration, settings, std::nullopt);
}

MatchedCalibration MatchAndFit(const SortedPeaks& peaks, const std::vector<double>& referenceMasses,
                               CalibrationUnderFit& calibration, const MatchingSettings& settings,
                               const std::optional<OffsetVote>& firstVote) {
  MatchedCalibration result;
  MatchWindow window =
      FirstWindow(peaks, referenceMasses, calibration, settings, firstVote, result.vote);
  std::vector<std::size_t> previousPeaks;
  for (std::size_t round = 0; round < kMaxMatchingRounds; ++round) {
    result.windows.push_back(window);
    result.matches = MatchCalibrants(peaks, referenceMasses, calibration, window);
    const std::vector<std::size_t> matchedPeaks = PeaksOf(result.matches);
    if (round > 0 && matchedPeaks == previousPeaks) {
      result.converged = true;
      break;
    }
    previousPeaks = matchedPeaks;

    result.matchedCalibrants.clear();
    std::vector<CalibrationPoint> points;
    for (std::size_t i = 0; i < result.matches.size(); ++i) {
      if (!result.matches[i].Matched()) continue;
      result.matchedCalibrants.push_back(i);
      points.push_back(CalibrationPoint{result.matches[i].raw, referenceMasses[i], 0});
    }
    const std::size_t needed = MinimumFitPoints(calibration.Model());
    if (points.size() < needed) {
      throw DataError("only " + std::to_string(points.size()) + " of " +
                      std::to_string(referenceMasses.size()) +
                      " calibrants matched a peak within " + FormatShortest(window.halfWidthPpm) +
                      " ppm; fitting the " + std::to_string(ConstantCount(calibration.Model())) +
                      " constants of " + ModelName(calibration.Model()) + " needs " +
                      std::to_string(needed));
    }
    result.fit = FitRejectingOutliers(points, calibration, settings.outlierRule);
    const double halfWidth =
        std::clamp(kWindowSpreads * result.fit.ruleSpreadPpm,
                   std::min(kMinimumWindowPpm, settings.startWindowPpm), settings.startWindowPpm);
    window = MatchWindow{0.0, halfWidth};
  }
  return result;
}

}  // namespace Tavix::Host
