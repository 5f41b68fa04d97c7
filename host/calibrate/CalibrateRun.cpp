// `tavix-calib calibrate`: matching, the robust fit, and the figures before and after.
#include "host/calibrate/CalibrateRun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Tavix/QMF/IException.h"
#include "host/calibrate/FittedChain.h"
#include "host/calibrate/LeaveOneOut.h"
#include "host/calibrate/OffsetVoteWhileReading.h"
#include "host/calibrate/StartCorrectionChoice.h"
#include "host/calibrate/StartSearch.h"
#include "host/fit/StudentT.h"
#include "host/fit/TimeLawFit.h"
#include "host/fit/WeightedLawFit.h"
#include "host/io/InputFile.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"
#include "host/text/Wording.h"

namespace Tavix::Host {
namespace {

using ExceptionPtr = QMF::CQMFPtr<QMF::IException>;
// Stands for a figure that does not exist, such as the error of an unmatched calibrant; readers
// test it with std::isfinite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Lets Better rank a missing leave-one-out error behind every finite one.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The two escaped bytes are the plus-minus sign in UTF-8.
std::string WindowText(double halfWidthPpm) {
  return "\xC2\xB1" + FormatShortest(halfWidthPpm) + " ppm";
}

/// The used calibrants' flight times and reference masses.
struct UsedColumns {
  // Parallel columns: entry i of both belongs to the same calibrant, in the order of the matched
  // set.
  std::vector<double> raws;
  std::vector<double> references;
};

/// The module's masses and ppm errors of every matched calibrant, and the three figures and the
/// robust spread of the used ones, under the calibration's current constants.
CalibrationFigures Measure(FittedChain& calibration, std::vector<CalibrantResult>& table,
                           const UsedColumns& used, std::uint32_t degreesOfFreedomUsed,
                           bool after) {
  // This loop and the one that stores the results skip the same rows, so the n-th matched row gets
  // the n-th mass and error. Changing one filter without the other would shift the figures onto
  // the wrong calibrants.
  std::vector<double> raws;
  std::vector<double> references;
  for (const CalibrantResult& calibrant : table) {
    if (calibrant.status == CalibrantResult::Status::kUnmatched) continue;
    raws.push_back(calibrant.raw);
    references.push_back(calibrant.referenceMass);
  }
  const std::vector<double> errors = calibration.ErrorsPpm(raws, references);
  std::vector<double> masses;
  try {
    calibration.Chain()->RawToMassVector(raws, masses);
  } catch (const ExceptionPtr& exception) {
    throw DataError("RawToMassVector failed on the matched peaks: " + exception->GetMessage());
  }
  std::size_t next = 0;
  std::vector<double> usedErrors;
  for (CalibrantResult& calibrant : table) {
    if (calibrant.status == CalibrantResult::Status::kUnmatched) continue;
    (after ? calibrant.massAfter : calibrant.massBefore) = masses[next];
    (after ? calibrant.errorAfterPpm : calibrant.errorBeforePpm) = errors[next];
    // Relies on the statuses being final: the caller has to mark the excluded calibrants before it
    // measures.
    if (calibrant.status == CalibrantResult::Status::kUsed) usedErrors.push_back(errors[next]);
    ++next;
  }

  CalibrationFigures figures;
  figures.degreesOfFreedomUsed = degreesOfFreedomUsed;
  figures.spread = ComputeRobustSpread(std::move(usedErrors));
  const CalibrationComponents& components = calibration.Components();
  try {
    // These three figures take only the used calibrants, whereas the masses and errors above cover
    // the excluded ones as well.
    figures.stdDev =
        components.utilities->GetMassErrorStdDev(calibration.Chain(), used.raws, used.references);
    figures.stdDevPpm = components.utilities->GetMassErrorStdDevPpm(calibration.Chain(), used.raws,
                                                                    used.references);
    figures.stdDevPpmUnbiased = components.utilities->GetMassErrorStdDevPpmUnbiased(
        calibration.Chain(), used.raws, used.references, degreesOfFreedomUsed);
  } catch (const ExceptionPtr& exception) {
    throw DataError("the deviation figures failed: " + exception->GetMessage());
  }
  return figures;
}

/// The settings MatchAndFit gets for `request`.
MatchingSettings SettingsOf(const CalibrateRequest& request) {
  // Both CalibrateReadAhead and RunCalibrateModel take their settings from here, so the ranges and
  // vote prepared during reading rest on the same windows as the later matching.
  MatchingSettings settings;
  settings.startWindowPpm = request.matchPpm;
  settings.outlierRule.rejectOutliers = request.rejectOutliers;
  return settings;
}

constexpr double kPpm = 1e-6;
constexpr int kGateDecimals = 2;

/// Per calibrant, the table index of the calibrant it repeats (the earliest of those within
/// kSameCalibrantPpm, in m/z order, of the lowest of their run), or its own.
std::vector<std::size_t> FirstOfEach(const std::vector<Calibrant>& calibrants) {
  // Sorts table indices rather than the calibrants, because the answer has to refer to places in
  // the table.
  std::vector<std::size_t> order(calibrants.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&calibrants](std::size_t a, std::size_t b) {
    return calibrants[a].referenceMass < calibrants[b].referenceMass;
  });
  std::vector<std::size_t> first(calibrants.size());
  std::size_t runStart = 0;
  while (runStart < order.size()) {
    const double lowest = calibrants[order[runStart]].referenceMass;
    std::size_t runEnd = runStart + 1;
    // Each mass is compared with the lowest of its run, not with its neighbour, so a chain of
    // close masses cannot stretch a run. With masses at 0, 0.8 and 1.6 times the tolerance, the
    // third starts a run of its own.
    while (runEnd < order.size() &&
           calibrants[order[runEnd]].referenceMass - lowest <= kSameCalibrantPpm * kPpm * lowest) {
      ++runEnd;
    }
    // The smallest table index stands for the run even if another member has the lower mass. So
    // exactly one member of each run has first[i] == i, which is the test for a distinct
    // calibrant.
    const std::size_t earliest =
        *std::min_element(order.begin() + static_cast<std::ptrdiff_t>(runStart),
                          order.begin() + static_cast<std::ptrdiff_t>(runEnd));
    for (std::size_t p = runStart; p < runEnd; ++p) first[order[p]] = earliest;
    runStart = runEnd;
  }
  return first;
}

/// The reference masses of the distinct calibrants, in table order.
std::vector<double> ReferenceMasses(const std::vector<Calibrant>& calibrants) {
  const std::vector<std::size_t> first = FirstOfEach(calibrants);
  std::vector<double> masses;
  for (std::size_t i = 0; i < calibrants.size(); ++i) {
    if (first[i] == i) masses.push_back(calibrants[i].referenceMass);
  }
  return masses;
}

std::string Ppm(double value) { return FormatFixed(value, kGateDecimals) + " ppm"; }

}  // namespace

// Prepares the sorting and the first vote so that they can be done while the peaks are read. The
// chain is built first, because both the ranges and the vote are derived from its law and the
// distinct masses.
CalibrateReadAhead::CalibrateReadAhead(const CalibrateRequest& request,
                                       const std::vector<Calibrant>& calibrants,
                                       const CalibrationComponents& components)
    : m_masses(ReferenceMasses(calibrants)) {
  const MatchingSettings settings = SettingsOf(request);
  try {
    m_calibration.emplace(request.model, request.constants, components);
    m_nearRanges = StartSearchRanges(m_masses, *m_calibration, FirstSortHalfWidthPpm(settings));
    const FirstVoteWidths widths = FirstVote(settings);
    m_vote = std::make_unique<OffsetVoteWhileReading>(
        m_masses, *m_calibration, widths.searchHalfWidthPpm, widths.binHalfWidthPpm);
  } catch (...) {
    // RunCalibrate meets the same fault where it reports it, and sorts and votes itself.
    m_vote.reset();
    // Vote and ranges are dropped together, so no half-prepared state is left to be used.
    m_nearRanges.reset();
  }
}

// Defined where OffsetVoteWhileReading is a complete type, which destroying the owned vote
// requires.
CalibrateReadAhead::~CalibrateReadAhead() = default;

// Null when the preparation failed. The object keeps ownership, so it has to outlive the reading
// that feeds the consumer.
NearPeaksConsumer* CalibrateReadAhead::RunConsumer() const { return m_vote.get(); }

const char* StatusName(CalibrantResult::Status status) {
  // There is no default case, so a compiler can warn when a new status is not handled; kUnmatched
  // leaves the switch for the final return.
  switch (status) {
    case CalibrantResult::Status::kUsed:
      return "used";
    case CalibrantResult::Status::kExcluded:
      return "excluded";
    case CalibrantResult::Status::kUnmatched:
      break;
  }
  return "unmatched";
}

namespace {

/// What gets a name in messages: "'name' (MIX.csv:12)" or "the calibrant at MIX.csv:12".
std::string CalibrantName(const std::string& source, const Calibrant& calibrant) {
  const std::string where = source + ":" + std::to_string(calibrant.line);
  return calibrant.name.empty() ? "the calibrant at " + where
                                : QuoteForMessage(calibrant.name) + " (" + where + ")";
}

/// Counts the peaks no ion's flight gives under the starting law, naming the first few.
void FindNonPhysicalPeaks(const CollectedPeaks& peaks, const CalibrateRequest& request,
                          const std::vector<double>& masses, CalibrateResult& result) {
  // The heaviest calibrant sets the upper limit: its flight time under the starting law, stretched
  // by kLongestFlightFactor. The masses must not be empty, since the maximum is dereferenced.
  const double heaviest = *std::max_element(masses.begin(), masses.end());
  const double earliest = request.constants.front();
  const double latest =
      kLongestFlightFactor * EvaluateTimeLaw(request.model, request.constants, heaviest);
  if (peaks.lowestRaw > earliest && peaks.highestRaw <= latest) return;  // none is
  for (std::size_t i = 0; i < peaks.raws.size(); ++i) {
    const double raw = peaks.raws[i];
    if (raw > earliest && raw <= latest) continue;
    // Counting goes on after the list is full, so the count is the true total while only the first
    // kListedNonPhysicalPeaks line numbers are kept.
    if (++result.nonPhysicalPeakCount <= kListedNonPhysicalPeaks) {
      result.nonPhysicalPeakLines.push_back(peaks.lines.At(i));
    }
  }
}

/// The quality gates of a measured result (see CalibrateRun.h), each one line saying what to
/// do.
std::vector<std::string> QualityGates(const CalibrateResult& result,
                                      const std::vector<double>& distinctMasses,
                                      const std::vector<double>& usedScales) {
  // An empty list means that the calibration is accepted, and Better ranks on that. The checks
  // mostly run independently, so one result can collect several messages.
  std::vector<std::string> gates;
  // The constants the fit had to fix: all of them, or the correction's two.
  const LawBasis basis = result.startCorrected
                             ? StartCorrection(result.model, result.startingConstants)
                             : FreeConstants(result.model);
  // The number of constants that were fitted, from which the least number of calibrants and the
  // degrees of freedom below are derived.
  const std::size_t k = basis.columns;
  const auto n = static_cast<double>(distinctMasses.size());
  const std::size_t leastAgreeing =
      LeastAgreeing(result.model, distinctMasses.size(), result.startExpectedByChance);
  // The threshold grows out of the table's size and the number of chance agreements, so the gate
  // asks for more than random peaks would supply.
  if (result.startAgreeing < leastAgreeing) {
    gates.push_back("only " + std::to_string(result.startAgreeing) + " of " +
                    std::to_string(distinctMasses.size()) +
                    " calibrants agree on a correction of the starting law, fewer than the " +
                    std::to_string(leastAgreeing) + " needed (" +
                    FormatFixed(result.startExpectedByChance, 1) +
                    " would agree by chance): check the starting constants, or widen --match-ppm");
  }
  // For a start correction with two columns this asks for 4 used calibrants, so 3 are refused. The
  // share of the table is checked only when this count is met, so a thin match is reported once.
  if (result.usedCount < k + 2) {
    gates.push_back("only " + std::to_string(result.usedCount) +
                    " calibrants are used, fewer than the " + std::to_string(k + 2) +
                    " (constants + 2) that give the fit a check: widen --match-ppm, or check the "
                    "calibrant table");
  } else if (static_cast<double>(result.usedCount) < kLeastUsedShare * n) {
    gates.push_back("only " + std::to_string(result.usedCount) + " of " +
                    std::to_string(distinctMasses.size()) +
                    " calibrants are used, less than half: check the calibrant table and the "
                    "starting constants");
  }
  // Collected in table order and paired by position with usedScales, so the caller has to supply
  // one scale per used row in that same order.
  std::vector<double> raws;
  std::vector<double> masses;
  for (const CalibrantResult& row : result.calibrants) {
    if (row.status != CalibrantResult::Status::kUsed) continue;
    raws.push_back(row.raw);
    masses.push_back(row.referenceMass);
  }
  const WeightedLawFit fit(basis, raws, masses, usedScales);
  // The same design had every table calibrant been used, for the leverages it would give.
  const WeightedLawFit tableFit(basis, std::vector<double>(distinctMasses.size(), 0.0),
                                distinctMasses,
                                PpmRowScales(result.model, result.fittedConstants, distinctMasses));
  // Without a determined fit there are no leverages to judge, and the extrapolation check is left
  // out.
  if (fit.Determined() && !masses.empty()) {
    const double lowUsed = *std::min_element(masses.begin(), masses.end());
    const double highUsed = *std::max_element(masses.begin(), masses.end());
    // The table mass beyond the used range where the law's prediction leverage most exceeds
    // what is allowed there: kExtrapolationLeverage, or kExtrapolationTableFactor times the
    // leverage the whole table's law would have at that mass where that is more.
    double worstExcess = 1.0;
    // Stays 0 unless some mass exceeds its limit, and so doubles as the flag for the message after
    // the loop.
    double worstLeverage = 0.0;
    double worstTableLeverage = 0.0;
    double worstMass = 0.0;
    for (const double mass : distinctMasses) {
      // Masses within the used range are interpolated, so only those outside it are examined.
      if (mass >= lowUsed && mass <= highUsed) continue;
      const double scale = PpmRowScales(result.model, result.fittedConstants, {mass}).front();
      const double leverage = fit.PredictionLeverage(mass, scale);
      // With 0 for an undetermined table fit, the limit below falls back to kExtrapolationLeverage
      // alone.
      const double tableLeverage =
          tableFit.Determined() ? tableFit.PredictionLeverage(mass, scale) : 0.0;
      const double allowed =
          std::max(kExtrapolationLeverage, kExtrapolationTableFactor * tableLeverage);
      // Compares by how many times the limit is exceeded, not by leverage alone. A leverage of 3
      // where 2 is allowed sets the excess to 1.5; a mass where 4 is allowed must then exceed 6 to
      // replace it.
      if (leverage > worstExcess * allowed) {
        worstExcess = leverage / allowed;
        worstLeverage = leverage;
        worstTableLeverage = tableLeverage;
        worstMass = mass;
      }
    }
    if (worstLeverage > 0.0) {
      gates.push_back(
          "the used calibrants span only " + FormatFixed(lowUsed, 2) + " to " +
          FormatFixed(highUsed, 2) + " Da, so the law would be extrapolated to the table's m/z " +
          FormatFixed(worstMass, 2) + " (prediction leverage " + FormatFixed(worstLeverage, 1) +
          ", " + FormatFixed(worstTableLeverage, 2) +
          " with every calibrant of the table): the table has calibrants beyond the peaks' "
          "range, or the ones at its end were excluded or unmatched; check them, or widen "
          "--match-ppm");
    }
  }
  // More than k + 1 calibrants leave at least 2 degrees of freedom, so at least 1 remains after a
  // calibrant is set aside below. With k = 3 the check starts at 5 used calibrants.
  if (fit.Determined() && masses.size() > k + 1) {
    // Calibrants of high leverage (most often the ends): each pins the law near its mass, so that
    // an error in it moves the law there by its leverage times the error while hiding its own
    // residual.
    const std::vector<double> leverages = fit.Leverages();
    double squares = 0.0;
    std::vector<double> residuals;
    for (std::size_t i = 0; i < masses.size(); ++i) {
      // The residuals are taken from the law of this weighted fit, not from
      // result.fittedConstants, so that they belong to the same design as the leverages. The row
      // scale puts them on the scale that the ppm floor below is compared with.
      residuals.push_back((raws[i] - EvaluateTimeLaw(result.model, fit.Constants(), masses[i])) *
                          usedScales[i]);
      squares += residuals.back() * residuals.back();
    }
    const double dof = static_cast<double>(masses.size() - k);
    for (std::size_t end = 0; end < masses.size(); ++end) {
      const double leverage = leverages[end];
      // Written as a negated comparison so that a NaN leverage is skipped as well.
      if (!(leverage > kCheckedEndLeverage) || dof <= 1.0) continue;
      const double freedom = 1.0 - leverage;
      // The spread of the other calibrants, obtained without refitting: removing one lowers the
      // sum of squares by its residual squared over its freedom. With squares 10, residual 2,
      // leverage 0.5 and dof 5 this is sqrt((10 - 8) / 4), about 0.71. The max keeps rounding from
      // putting a negative number under the root.
      const double others = std::sqrt(
          std::max((squares - residuals[end] * residuals[end] / freedom) / (dof - 1.0), 0.0));
      // Dividing by the root of the freedom makes up for the way a high-leverage calibrant shrinks
      // its own residual. In the example above t is 2 / (0.71 * 0.71), about 4, if the floor is
      // lower. The floor keeps a nearly perfect fit of the others from turning a tiny error into a
      // huge t.
      const double t =
          std::fabs(residuals[end]) / (std::max(others, kSpreadFloorPpm) * std::sqrt(freedom));
      // One degree of freedom fewer than the fit has, because the spread was estimated without
      // this calibrant.
      const double limit = StudentTQuantile(kEndTailProbability, dof - 1.0);
      if (t > limit) {
        gates.push_back("the used calibrant at m/z " + FormatFixed(masses[end], 2) + " (leverage " +
                        FormatFixed(leverage, 2) +
                        ") disagrees with the others' law (studentized error " + FormatFixed(t, 1) +
                        ", beyond the two-sided " + FormatShortest(kEndTailProbability) +
                        " limit): an outlier there moves the law without showing; check it, or "
                        "add calibrants near it");
        // A calibrant that already disagrees is not reported a second time for pinning the law.
        continue;
      }
      if (!tableFit.Determined()) continue;
      // What would be left to this calibrant's residual if the whole table had been used. High
      // leverage that the table itself brings about is thus not held against the match.
      const double tableFreedom =
          1.0 - tableFit.PredictionLeverage(
                    masses[end],
                    PpmRowScales(result.model, result.fittedConstants, {masses[end]}).front());
      // With leverage 0.9 the freedom is 0.1; if the whole table gives leverage 0.5, a fifth of
      // the freedom is kept, and the gate is raised when kLeastKeptFreedomShare is above 0.2.
      if (freedom < kLeastKeptFreedomShare * tableFreedom) {
        gates.push_back("the used calibrant at m/z " + FormatFixed(masses[end], 2) +
                        " alone pins the law near its mass (leverage " + FormatFixed(leverage, 2) +
                        ", " + FormatFixed(1.0 - tableFreedom, 2) +
                        " with every calibrant of the table): the calibrants near it were "
                        "excluded or unmatched, so an error in it would not show; check them, or "
                        "add calibrants near it");
      }
    }
  }
  // These were singled out during matching, so they are reported even when the studentized check
  // above had too few calibrants to run.
  for (const double mass : result.pinnedDisagreeingMasses) {
    gates.push_back("the used calibrant at m/z " + FormatFixed(mass, 2) +
                    " alone pins the fitted law near its mass (leverage above " +
                    FormatShortest(kOverruledLeverage) +
                    ") and disagrees with the correction of the starting law that the other "
                    "calibrants agree with: an outlier there moves the law without showing; check "
                    "it, or add calibrants near it");
  }
  if (!result.converged) {
    gates.push_back("the matched set did not settle in " +
                    std::to_string(result.windowsPpm.size()) +
                    " matching rounds: check the starting constants and the calibrant table");
  }
  if (result.usedCount > 0 && result.spreadPpm > kLargestSpreadPpm) {
    gates.push_back("the used calibrants' errors spread " + Ppm(result.spreadPpm) +
                    " (standard deviation), beyond the 1 to 2 ppm of a working TOF: wrong matches, "
                    "or outliers the rule cannot tell from good calibrants; check the starting "
                    "constants and the calibrant table");
  }
  // The ratio means little for a handful of errors, so the least count is raised by the number of
  // fitted constants. An unavailable trimmed spread leaves the gate out.
  if (result.usedCount > 0 && std::isfinite(result.trimmedSpreadPpm) &&
      static_cast<double>(result.usedCount) >= kLeastUsedForSpreadRatio + static_cast<double>(k) &&
      result.spreadPpm > kLargestSpreadRatio * result.trimmedSpreadPpm) {
    gates.push_back("the used calibrants' errors spread " + Ppm(result.spreadPpm) + ", over " +
                    FormatShortest(kLargestSpreadRatio) + " times the " +
                    Ppm(result.trimmedSpreadPpm) +
                    " of the best-agreeing half: outliers among them cannot be told from good "
                    "calibrants; add calibrants, or check the excluded ones and the table");
  }
  // The strict comparison keeps the gate silent when nothing is used, since 0 > 0 is false.
  if (static_cast<double>(result.isotopeLikeUsed) >
      kIsotopeShare * static_cast<double>(result.usedCount)) {
    gates.push_back(std::to_string(result.isotopeLikeUsed) + " of the " +
                    std::to_string(result.usedCount) +
                    " used calibrants' peaks lie 1.00336 Da above other peaks: they look like 13C "
                    "isotope peaks; check the starting constants");
  }
  return gates;
}

/// One model's calibration.
CalibrateResult RunCalibrateModel(const CalibrateRequest& request, CollectedPeaks peaks,
                                  const std::vector<Calibrant>& calibrants,
                                  const std::string& calibrantsSource,
                                  const CalibrationComponents& components) {
  const std::string peaksName = InputName(request.peaksPath);
  CalibrateResult result;
  result.peaksSource = peaksName;
  result.peakCount = peaks.raws.size();
  result.calibrantsSource = calibrantsSource;
  result.model = request.model;
  result.startingConstants = request.constants;
  result.rejectOutliers = request.rejectOutliers;
  result.startWindowPpm = request.matchPpm;

  // Three numberings meet in this method: places in the calibrant table, places among the distinct
  // calibrants (`distinct` and `masses`), and places in the matched set (`matchedCalibrants` and
  // the fit's vectors). Each step outward goes through the matching index vector.
  const std::vector<std::size_t> firstOfEach = FirstOfEach(calibrants);
  std::vector<std::size_t> distinct;  // table index of each distinct calibrant
  for (std::size_t i = 0; i < calibrants.size(); ++i) {
    if (firstOfEach[i] == i) distinct.push_back(i);
  }
  // Built with the same rule as `distinct`, so masses[d] is the mass of calibrants[distinct[d]].
  const std::vector<double> masses = ReferenceMasses(calibrants);
  FindNonPhysicalPeaks(peaks, request, masses, result);

  FittedChain calibration(request.model, request.constants, components);
  const MatchingSettings settings = SettingsOf(request);
  MatchedCalibration matched;
  try {
    // Peaks sorted during reading come with their ranges and first vote, and the near peaks are
    // moved out because nothing later needs them. Otherwise MatchAndFit starts from the raw list.
    if (peaks.nearRanges) {
      matched = MatchAndFit(SortedPeaks(peaks.raws, *peaks.nearRanges, std::move(peaks.near)),
                            masses, calibration, settings, peaks.firstVote);
    } else {
      matched = MatchAndFit(peaks.raws, masses, calibration, settings);
    }
  } catch (const DataError& error) {
    // Adds the peak file's name and keeps the exception's type, because RunCalibrate treats the
    // two kinds differently.
    throw DataError(peaksName + ": " + error.what());
  } catch (const QualityGateError& error) {
    throw QualityGateError(peaksName + ": " + error.what());
  }
  result.vote = matched.vote;
  result.startAgreeing = matched.start.agreeing;
  result.startExpectedByChance = matched.start.expectedByChance;
  result.isotopeLikeUsed = matched.isotopeLikeUsed;
  for (const MatchWindow& window : matched.windows)
    result.windowsPpm.push_back(window.halfWidthPpm);
  result.converged = matched.converged;
  result.startCorrected = matched.corrected;
  result.fitChoice = matched.fitChoice;
  // Goes from the matched set to the distinct calibrants and from there to the mass.
  for (const std::size_t k : matched.pinnedDisagreeing) {
    result.pinnedDisagreeingMasses.push_back(masses[matched.matchedCalibrants[k]]);
  }
  // The last round's window is the one that the reasons for unmatched calibrants quote.
  const double finalWindow = matched.windows.back().halfWidthPpm;

  // The table, in the order of the calibrant table.
  result.calibrants.resize(calibrants.size());
  // Repeats keep kNoPeak, but the loop below leaves them before the value would be used as an
  // index.
  std::vector<std::size_t> matchIndex(calibrants.size(), CalibrantMatch::kNoPeak);
  for (std::size_t d = 0; d < distinct.size(); ++d) matchIndex[distinct[d]] = d;
  for (std::size_t i = 0; i < calibrants.size(); ++i) {
    CalibrantResult& row = result.calibrants[i];
    row.name = calibrants[i].name;
    row.referenceMass = calibrants[i].referenceMass;
    row.line = calibrants[i].line;
    // Measure overwrites the masses and errors of the matched rows; for unmatched ones the NaN
    // remains and marks the figures as absent.
    row.raw = row.massBefore = row.errorBeforePpm = row.massAfter = row.errorAfterPpm = kNaN;
    row.status = CalibrantResult::Status::kUnmatched;
    // A repeat keeps the status kUnmatched, so it counts among the unmatched as well as among the
    // duplicates.
    if (firstOfEach[i] != i) {
      row.reason = "repeats " + CalibrantName(calibrantsSource, calibrants[firstOfEach[i]]) +
                   ": the same m/z within " + FormatShortest(kSameCalibrantPpm) + " ppm";
      ++result.duplicateCount;
      result.duplicates.push_back(CalibrantName(calibrantsSource, calibrants[i]) + " " +
                                  row.reason);
      continue;
    }
    const CalibrantMatch& match = matched.matches[matchIndex[i]];
    row.peaksInWindow = match.peaksInWindow;
    // Two cases are told apart: no peak lay in the window, or there were some but each went to a
    // nearer calibrant.
    if (!match.Matched()) {
      row.reason = match.peaksInWindow == 0
                       ? "no peak within " + WindowText(finalWindow)
                       : "its " + CountOf(match.peaksInWindow, "peak", "peaks") + " within " +
                             WindowText(finalWindow) +
                             (match.peaksInWindow == 1 ? " serves" : " serve") +
                             " nearer calibrants";
      continue;
    }
    row.raw = match.raw;
    row.peakLine = peaks.lines.At(match.peak);
    // Provisional: the next loop turns the calibrants that the fit left out into excluded ones.
    row.status = CalibrantResult::Status::kUsed;
  }
  UsedColumns used;
  std::vector<double> usedScales;
  // The fit's used flags, reasons and row scales run parallel to matchedCalibrants. Only the used
  // rows enter the columns, and their scales are appended in step with them.
  for (std::size_t k = 0; k < matched.matchedCalibrants.size(); ++k) {
    CalibrantResult& row = result.calibrants[distinct[matched.matchedCalibrants[k]]];
    if (!matched.fit.used[k]) {
      row.status = CalibrantResult::Status::kExcluded;
      row.reason = matched.fit.reasons[k];
      continue;
    }
    used.raws.push_back(row.raw);
    used.references.push_back(row.referenceMass);
    usedScales.push_back(matched.fit.rowScales[k]);
  }
  // Used, excluded and unmatched add up to the table's rows; ambiguous ones are counted on top,
  // among the used and excluded.
  for (const CalibrantResult& row : result.calibrants) {
    if (row.status == CalibrantResult::Status::kUsed) ++result.usedCount;
    if (row.status == CalibrantResult::Status::kExcluded) ++result.excludedCount;
    if (row.status == CalibrantResult::Status::kUnmatched) ++result.unmatchedCount;
    if (row.status != CalibrantResult::Status::kUnmatched && row.Ambiguous()) {
      ++result.ambiguousCount;
    }
  }
  result.spreadPpm = matched.fit.ruleSpreadPpm;
  result.trimmedSpreadPpm = matched.fit.trimmedSpreadPpm;

  // Has to be kept before the starting constants are put back, since matching left the fitted ones
  // in the chain and Use replaces them.
  const std::vector<double> fitted = calibration.Constants();
  // A corrected start fitted only the correction's columns, so the unbiased deviation must not be
  // charged for all the model's constants.
  const auto fittedCount = static_cast<std::uint32_t>(
      matched.corrected ? StartCorrection(request.model, request.constants).columns
                        : ConstantCount(request.model));
  calibration.Use(request.constants);
  // Passes 0 degrees of freedom because the starting constants were not fitted to these peaks.
  result.before = Measure(calibration, result.calibrants, used, 0, false);
  calibration.Use(fitted);
  // Read back from the chain after the fitted constants are in place, so the report gives what the
  // module holds.
  result.fittedConstants =
      ReadMainConstants(*components.tofUtilities, calibration.Chain(), request.model);
  result.after = Measure(calibration, result.calibrants, used, fittedCount, true);

  std::vector<CalibrationPoint> usedPoints;
  for (std::size_t i = 0; i < used.raws.size(); ++i) {
    usedPoints.push_back(CalibrationPoint{used.raws[i], used.references[i], 0});
  }
  // Each variant refits in the way the calibration itself was fitted, either the correction or all
  // constants, so the errors describe the law that is reported.
  result.leaveOneOutErrorsPpm =
      matched.corrected ? LeaveOneOutErrorsPpm(usedPoints, usedScales, calibration,
                                               StartCorrection(request.model, request.constants))
                        : LeaveOneOutErrorsPpm(usedPoints, usedScales, calibration);
  result.leaveOneOut = SplitLeaveOneOut(result.leaveOneOutErrorsPpm, used.references);
  result.leaveOneOutPpm = result.leaveOneOut.interiorPpm;
  // Remains NaN when no used calibrant lies between the outermost two.
  result.interiorBeforePpm = kNaN;
  if (result.leaveOneOut.interiorCount > 0) {
    // The starting law's errors over the same interior calibrants.
    const double low = *std::min_element(used.references.begin(), used.references.end());
    const double high = *std::max_element(used.references.begin(), used.references.end());
    std::vector<double> interior;
    for (const CalibrantResult& row : result.calibrants) {
      // Exact comparison works here because both limits were copied from these same reference
      // masses. Leaving out the two ends makes the figure comparable with the interior
      // leave-one-out error.
      if (row.status == CalibrantResult::Status::kUsed && row.referenceMass != low &&
          row.referenceMass != high) {
        interior.push_back(row.errorBeforePpm);
      }
    }
    result.interiorBeforePpm = RootMeanSquare(interior);
  }
  result.chain = ChainTypeNames(calibration.Chain());
  // Comes last because the gates read the counts, spreads, fitted constants and pinned masses
  // stored above.
  result.gates = QualityGates(result, masses, usedScales);
  return result;
}

/// The starting constants of the other model: tof1's with c4 = c5 = 0 for tof2; for tof1, the
/// least-squares tof1 law through the tof2 start's flight times at the calibrants' masses.
std::vector<double> OtherStart(TimeLawModel model, const std::vector<double>& constants,
                               const std::vector<double>& masses) {
  if (model == TimeLawModel::kTOF1) {
    std::vector<double> tof2 = constants;
    // The added zeros leave the law unchanged, so the tof2 run starts from the same flight times
    // as tof1.
    tof2.resize(ConstantCount(TimeLawModel::kTOF2), 0.0);
    return tof2;
  }
  std::vector<double> times;
  for (const double mass : masses) times.push_back(EvaluateTimeLaw(model, constants, mass));
  return FitTimeLaw(TimeLawModel::kTOF1, times, masses, "the starting constants").constants;
}

/// Whether `a` is the calibration to keep over `b`: one not refused, then the smaller interior
/// leave-one-out error, then tof1 (the fewer constants).
bool Better(const CalibrateResult& a, const CalibrateResult& b) {
  if (a.gates.empty() != b.gates.empty()) return a.gates.empty();
  // A NaN would break the ordering, as it differs from everything and is smaller than nothing. As
  // infinity it loses to any finite error, and two missing errors compare equal and leave the
  // choice to the model.
  const double la = std::isfinite(a.leaveOneOutPpm) ? a.leaveOneOutPpm : kInfinity;
  const double lb = std::isfinite(b.leaveOneOutPpm) ? b.leaveOneOutPpm : kInfinity;
  if (la != lb) return la < lb;
  return a.model == TimeLawModel::kTOF1;
}

std::string LeaveOneOutText(const CalibrateResult& result) {
  return std::isfinite(result.leaveOneOutPpm) ? Ppm(result.leaveOneOutPpm) : "unavailable";
}

}  // namespace

CalibrateResult RunCalibrate(const CalibrateRequest& request, CollectedPeaks peaks,
                             const std::vector<Calibrant>& calibrants,
                             const std::string& calibrantsSource,
                             const CalibrationComponents& components) {
  // Both empty cases are turned away here, before the code behind this takes minima and maxima of
  // the lists.
  if (peaks.raws.empty()) {
    throw DataError(InputName(request.peaksPath) + ": the file holds no peaks");
  }
  if (calibrants.empty()) throw DataError(calibrantsSource + ": the table holds no calibrants");
  if (!request.autoModel) {
    return RunCalibrateModel(request, std::move(peaks), calibrants, calibrantsSource, components);
  }
  // The other model runs first, on copies, because the run for the requested model consumes the
  // peaks.
  CalibrateRequest other = request;
  other.model = request.model == TimeLawModel::kTOF1 ? TimeLawModel::kTOF2 : TimeLawModel::kTOF1;
  std::optional<CalibrateResult> otherResult;
  std::string otherFailure;
  try {
    other.constants = OtherStart(request.model, request.constants, ReferenceMasses(calibrants));
    // The near ranges and the first vote are not handed over: they were prepared for the requested
    // model's starting law. This run therefore takes the plain path through MatchAndFit.
    CollectedPeaks all;
    all.raws = peaks.raws;
    all.lines = peaks.lines;
    otherResult =
        RunCalibrateModel(other, std::move(all), calibrants, calibrantsSource, components);
  } catch (const QualityGateError& error) {
    // A failure of the alternative model does not end the run; its text is kept for the
    // explanation of the choice.
    otherFailure = error.what();
  } catch (const DataError& error) {
    otherFailure = error.what();
  }
  std::optional<CalibrateResult> given;
  try {
    given = RunCalibrateModel(request, std::move(peaks), calibrants, calibrantsSource, components);
  } catch (const QualityGateError&) {
    // The quality failure is dropped only if the other model has a result to return. A DataError
    // is not caught here and ends the run in either case.
    if (!otherResult) throw;
  }
  const auto describe = [](const CalibrateResult& result) {
    return LeaveOneOutText(result) + " for " + ModelName(result.model) +
           (result.gates.empty() ? "" : " (refused)");
  };
  // Getting here without `given` implies that otherResult is set, since the handler above would
  // have rethrown otherwise.
  if (!given) {
    otherResult->modelChoice =
        ModelName(otherResult->model) + ": " + ModelName(request.model) + " found no calibration";
    return std::move(*otherResult);
  }
  if (!otherResult) {
    given->modelChoice = ModelName(given->model) + ": " + ModelName(other.model) +
                         " found no calibration (" + otherFailure + ")";
    return std::move(*given);
  }
  // Both models gave a result. One with gates can win only if the other has gates too, so a
  // refused calibration is never preferred to an accepted one.
  const bool otherKept = Better(*otherResult, *given);
  CalibrateResult& kept = otherKept ? *otherResult : *given;
  const CalibrateResult& dropped = otherKept ? *given : *otherResult;
  // The text is finished before the move below, while both results are still whole.
  kept.modelChoice = ModelName(kept.model) + ": interior leave-one-out error " +
                     LeaveOneOutText(kept) + (kept.gates.empty() ? "" : " (refused)") +
                     ", against " + describe(dropped);
  return std::move(kept);
}

}  // namespace Tavix::Host
