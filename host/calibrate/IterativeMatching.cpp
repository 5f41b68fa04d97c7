// Calibrating from peaks: matching and robust fitting in rounds.
#include "host/calibrate/IterativeMatching.h"

#include <algorithm>
#include <string>

#include "host/fit/TimeLawFit.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

// Turns a list of peaks and a table of reference masses into a fitted calibration. MatchAndFit
// takes a first set of matches from the start search, then repeats fit, window and rematch until
// the same peaks come back or the rounds run out. The CalibrationUnderFit object is shared state:
// it must hold the starting constants on entry, and each rematch reads the law that the fit before
// it left there. Matches are indexed by calibrant, the fit's vectors by matched calibrant, and
// matchedCalibrants translates between the two. Results that cannot carry a fit leave as
// QualityGateError.
std::vector<std::size_t> PeaksOf(const std::vector<CalibrantMatch>& matches) {
  std::vector<std::size_t> peaks;
  for (const CalibrantMatch& match : matches) peaks.push_back(match.peak);
  return peaks;
}

// Names both the count reached and the count needed, since `matched` can be above zero and still
// too small. `how` completes the sentence, so it must read on after "2 of 9", as in "2 of 9 agree
// on a correction of the starting law".
std::string TooFewMessage(std::size_t matched, std::size_t calibrants, const std::string& how,
                          TimeLawModel model) {
  return "too few calibrants matched: " + std::to_string(matched) + " of " +
         std::to_string(calibrants) + " " + how + ", and fitting the " +
         std::to_string(ConstantCount(model)) + " constants of " + ModelName(model) + " needs " +
         std::to_string(MinimumFitPoints(model)) +
         "; check the starting constants and the calibrant table, or widen --match-ppm";
}

/// Gives each calibrant excluded in an earlier round that this round left unmatched its
/// earlier peak back, unless another calibrant holds that peak now.
void KeepExcluded(std::vector<CalibrantMatch>& matches,
                  const std::vector<std::optional<CalibrantMatch>>& excluded) {
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (matches[i].Matched() || !excluded[i]) continue;
    const std::size_t peak = excluded[i]->peak;
    // The search runs over the list being repaired, so a peak given back earlier in this loop
    // counts as taken. If calibrants 2 and 5 are both unmatched and both were excluded with peak
    // 17, calibrant 2 gets it and 5 stays unmatched.
    const bool taken =
        std::any_of(matches.begin(), matches.end(),
                    [peak](const CalibrantMatch& match) { return match.peak == peak; });
    if (!taken) matches[i] = *excluded[i];
  }
}

}  // namespace

// With the default start window this is 1000 + 50 = 1050 ppm. The extra margin leaves room for a
// later window that is centred on a fitted law somewhat away from the starting one.
double FirstSortHalfWidthPpm(const MatchingSettings& settings) {
  return settings.startWindowPpm + kMinimumWindowPpm;
}

// The bin is capped at the search range, so a start window narrower than kOffsetVoteHalfWidthPpm
// narrows the bin with it.
FirstVoteWidths FirstVote(const MatchingSettings& settings) {
  return FirstVoteWidths{settings.startWindowPpm,
                         std::min(kOffsetVoteHalfWidthPpm, settings.startWindowPpm)};
}

// The ranges are computed from the masses under the calibration's present constants, so this must
// be called while it still holds the starting ones.
MatchedCalibration MatchAndFit(const std::vector<double>& peakRaws,
                               const std::vector<double>& referenceMasses,
                               CalibrationUnderFit& calibration, const MatchingSettings& settings) {
  const SortedPeaks peaks(
      peakRaws, StartSearchRanges(referenceMasses, calibration, FirstSortHalfWidthPpm(settings)));
  return MatchAndFit(peaks, referenceMasses, calibration, settings, std::nullopt);
}

MatchedCalibration MatchAndFit(const SortedPeaks& peaks, const std::vector<double>& referenceMasses,
                               CalibrationUnderFit& calibration, const MatchingSettings& settings,
                               const std::optional<OffsetVote>& firstVote) {
  MatchedCalibration result;
  // A copy is needed: Constants() returns a reference to the live values, which Use replaces.
  // Every round's corrected fit is measured against these, not against the previous round's law.
  const std::vector<double> startingConstants = calibration.Constants();
  const FirstVoteWidths widths = FirstVote(settings);
  result.vote = firstVote ? *firstVote
                          : VoteOffset(peaks, referenceMasses, calibration,
                                       widths.searchHalfWidthPpm, widths.binHalfWidthPpm);
  result.start = SearchStart(peaks, referenceMasses, calibration, settings.startWindowPpm);
  const std::size_t needed = MinimumFitPoints(calibration.Model());
  const std::string agreeOnStart = "agree on a correction of the starting law";
  if (result.start.agreeing < needed) {
    throw QualityGateError(TooFewMessage(result.start.agreeing, referenceMasses.size(),
                                         agreeOnStart, calibration.Model()));
  }
  calibration.Use(result.start.constants);

  std::vector<std::optional<CalibrantMatch>> excluded(referenceMasses.size());
  // This window is recorded for round 1 but not searched with, because that round's matches come
  // ready from the start search.
  MatchWindow window{0.0, kStartAgreementPpm};
  std::vector<CalibrantMatch> matches = result.start.matches;
  std::vector<std::size_t> previousPeaks;
  // `matches` is the set for the coming round and result.matches the set being fitted. When the
  // rounds run out, the last rematch is dropped, so result.matches still belongs to result.fit.
  for (std::size_t round = 0; round < kMaxMatchingRounds; ++round) {
    result.windows.push_back(window);
    // Must come before the comparison below: a restored peak is part of the matched set, and
    // without it an excluded calibrant that falls outside the narrower window would look like a
    // change.
    KeepExcluded(matches, excluded);
    result.matches = matches;
    const std::vector<std::size_t> matchedPeaks = PeaksOf(result.matches);
    // Round 0 has no predecessor to compare with. Stopping before the fit keeps the previous
    // round's fit and matchedCalibrants, which still apply because the same peaks would give the
    // same points.
    if (round > 0 && matchedPeaks == previousPeaks) {
      result.converged = true;
      break;
    }
    previousPeaks = matchedPeaks;

    // Rebuilt together with `points`, so that row k of the fit is calibrant matchedCalibrants[k].
    // With calibrants 0, 2 and 3 matched, used[1] speaks of calibrant 2.
    result.matchedCalibrants.clear();
    std::vector<CalibrationPoint> points;
    for (std::size_t i = 0; i < result.matches.size(); ++i) {
      if (!result.matches[i].Matched()) continue;
      result.matchedCalibrants.push_back(i);
      points.push_back(CalibrationPoint{result.matches[i].raw, referenceMasses[i], 0});
    }
    // The start already passed this count, but a later round can match fewer peaks in its narrower
    // window.
    if (points.size() < needed) {
      throw QualityGateError(
          TooFewMessage(points.size(), referenceMasses.size(),
                        "matched a peak within " + FormatShortest(window.halfWidthPpm) + " ppm",
                        calibration.Model()));
    }
    try {
      ChosenFit chosen =
          FitFreeOrCorrected(points, calibration, settings.outlierRule, startingConstants);
      result.fit = std::move(chosen.fit);
      result.corrected = chosen.corrected;
      result.fitChoice = std::move(chosen.why);
      result.pinnedDisagreeing = std::move(chosen.pinnedDisagreeing);
    } catch (const DataError&) {
      // A law that does not rise over the calibrants' masses, or points that do not fix it:
      // the matches are wrong, most often because the start found no real consensus.
      const std::size_t least =
          LeastAgreeing(calibration.Model(), referenceMasses.size(), result.start.expectedByChance);
      // The start can have enough agreeing calibrants for a fit and yet fewer than LeastAgreeing
      // asks for given chance agreement. The failure is then reported as a weak start rather than
      // as an unusable law.
      if (result.start.agreeing < least) {
        throw QualityGateError(TooFewMessage(result.start.agreeing, referenceMasses.size(),
                                             agreeOnStart, calibration.Model()));
      }
      throw QualityGateError(
          "the matched calibrants give no usable law (it does not rise over their masses, or "
          "they do not fix its constants): check the starting constants and the calibrant "
          "table, or widen --match-ppm");
    }
    for (std::size_t k = 0; k < result.matchedCalibrants.size(); ++k) {
      const std::size_t calibrant = result.matchedCalibrants[k];
      // Entries are overwritten by a later exclusion but not cleared when the fit takes the
      // calibrant back. KeepExcluded skips matched calibrants, so an old entry matters only once
      // the calibrant is unmatched again.
      if (!result.fit.used[k]) excluded[calibrant] = result.matches[calibrant];
    }
    // A consensus that chance alone could give is not refined: matching again under its fit only
    // chases unrelated peaks. Its fit stands, refused (not settled) unless forced.
    if (result.start.hopeless) break;
    // With the default start window, a spread of 2 ppm gives 20, raised to 50; 12 ppm gives 120;
    // 150 ppm gives 1500, cut to 1000. The inner min keeps the lower bound from passing the upper
    // one, which std::clamp does not allow: a start window of 30 ppm makes both bounds 30.
    const double halfWidth =
        std::clamp(kWindowSpreads * result.fit.ruleSpreadPpm,
                   std::min(kMinimumWindowPpm, settings.startWindowPpm), settings.startWindowPpm);
    window = MatchWindow{0.0, halfWidth};
    try {
      // No Use precedes this call in the loop: it relies on FitFreeOrCorrected leaving the
      // calibration at the constants of the fit it chose.
      matches = MatchCalibrants(peaks, referenceMasses, calibration, window);
    } catch (const DataError&) {
      throw QualityGateError(
          "the fitted law does not rise over the calibrants' masses, so no peak can be matched "
          "under it: check the starting constants and the calibrant table");
    }
  }
  // Counted once, after the loop, so the figure describes the final fit. Calibrants the robust
  // rule excluded are passed over, since they do not shape the law.
  for (std::size_t k = 0; k < result.matchedCalibrants.size(); ++k) {
    if (!result.fit.used[k]) continue;
    const std::size_t calibrant = result.matchedCalibrants[k];
    if (HasPeakOneIsotopeBelow(peaks, calibration.Model(), result.fit.constants,
                               referenceMasses[calibrant], result.matches[calibrant].raw)) {
      ++result.isotopeLikeUsed;
    }
  }
  return result;
}

}  // namespace Tavix::Host
