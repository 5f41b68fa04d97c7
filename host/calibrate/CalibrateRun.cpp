// `tavix-calib calibrate`: matching, the robust fit, and the figures before and after.
#include "host/calibrate/CalibrateRun.h"

#include <cmath>
#include <limits>
#include <utility>

#include "Tavix/QMF/IException.h"
#include "host/calibrate/FittedChain.h"
#include "host/calibrate/LeaveOneOut.h"
#include "host/calibrate/OffsetVoteWhileReading.h"
#include "host/io/InputFile.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"
#include "host/text/Wording.h"

namespace Tavix::Host {
namespace {

using ExceptionPtr = QMF::CQMFPtr<QMF::IException>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string WindowText(double halfWidthPpm) {
  return "\xC2\xB1" + FormatShortest(halfWidthPpm) + " ppm";
}

/// The used calibrants' flight times and reference masses.
struct UsedColumns {
  std::vector<double> raws;
  std::vector<double> references;
};

/// The module's masses and ppm errors of every matched calibrant, and the three figures and the
/// robust spread of the used ones, under the calibration's current constants.
CalibrationFigures Measure(FittedChain& calibration, std::vector<CalibrantResult>& table,
                           const UsedColumns& used, std::uint32_t degreesOfFreedomUsed,
                           bool after) {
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
    if (calibrant.status == CalibrantResult::Status::kUsed) usedErrors.push_back(errors[next]);
    ++next;
  }

  CalibrationFigures figures;
  figures.degreesOfFreedomUsed = degreesOfFreedomUsed;
  figures.spread = ComputeRobustSpread(std::move(usedErrors));
  const CalibrationComponents& components = calibration.Components();
  try {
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
  MatchingSettings settings;
  settings.startWindowPpm = request.matchPpm;
  settings.outlierRule.rejectOutliers = request.rejectOutliers;
  return settings;
}

std::vector<double> ReferenceMasses(const std::vector<Calibrant>& calibrants) {
  std::vector<double> masses;
  masses.reserve(calibrants.size());
  for (const Calibrant& calibrant : calibrants) masses.push_back(calibrant.referenceMass);
  return masses;
}

}  // namespace

CalibrateReadAhead::CalibrateReadAhead(const CalibrateRequest& request,
                                       const std::vector<Calibrant>& calibrants,
                                       const CalibrationComponents& components)
    : m_masses(ReferenceMasses(calibrants)) {
  const MatchingSettings settings = SettingsOf(request);
  try {
    m_calibration.emplace(request.model, request.constants, components);
    m_nearRanges = RangesNear(m_masses, *m_calibration, FirstSortHalfWidthPpm(settings));
    const FirstVoteWidths widths = FirstVote(settings);
    m_vote = std::make_unique<OffsetVoteWhileReading>(
        m_masses, *m_calibration, widths.searchHalfWidthPpm, widths.binHalfWidthPpm);
  } catch (...) {
    // RunCalibrate meets the same fault where it reports it, and sorts and votes itself.
    m_vote.reset();
    m_nearRanges.reset();
  }
}

CalibrateReadAhead::~CalibrateReadAhead() = default;

SortedRunConsumer* CalibrateReadAhead::RunConsumer() const { return m_vote.get(); }

const char* StatusName(CalibrantResult::Status status) {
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

CalibrateResult RunCalibrate(const CalibrateRequest& request, CollectedPeaks peaks,
                             const std::vector<Calibrant>& calibrants,
                             const std::string& calibrantsSource,
                             const CalibrationComponents& components) {
  const std::string peaksName = InputName(request.peaksPath);
  if (peaks.raws.empty()) throw DataError(peaksName + ": the file holds no peaks");
  if (calibrants.empty()) throw DataError(calibrantsSource + ": the table holds no calibrants");

  CalibrateResult result;
  result.peaksSource = peaksName;
  result.peakCount = peaks.raws.size();
  result.calibrantsSource = calibrantsSource;
  result.model = request.model;
  result.startingConstants = request.constants;
  result.rejectOutliers = request.rejectOutliers;
  result.startWindowPpm = request.matchPpm;

  const std::vector<double> masses = ReferenceMasses(calibrants);

  FittedChain calibration(request.model, request.constants, components);
  const MatchingSettings settings = SettingsOf(request);
  MatchedCalibration matched;
  try {
    if (peaks.nearRanges) {
      matched = MatchAndFit(SortedPeaks(peaks.raws, *peaks.nearRanges, std::move(peaks.near)),
                            masses, calibration, settings, peaks.firstVote);
    } else {
      matched = MatchAndFit(peaks.raws, masses, calibration, settings);
    }
  } catch (const DataError& error) {
    throw DataError(peaksName + ": " + error.what());
  }
  result.vote = matched.vote;
  for (const MatchWindow& window : matched.windows)
    result.windowsPpm.push_back(window.halfWidthPpm);
  result.converged = matched.converged;
  const double finalWindow = matched.windows.back().halfWidthPpm;

  // The table, in the order of the calibrant table.
  result.calibrants.resize(calibrants.size());
  for (std::size_t i = 0; i < calibrants.size(); ++i) {
    CalibrantResult& row = result.calibrants[i];
    const CalibrantMatch& match = matched.matches[i];
    row.name = calibrants[i].name;
    row.referenceMass = calibrants[i].referenceMass;
    row.line = calibrants[i].line;
    row.peaksInWindow = match.peaksInWindow;
    row.raw = row.massBefore = row.errorBeforePpm = row.massAfter = row.errorAfterPpm = kNaN;
    if (!match.Matched()) {
      row.status = CalibrantResult::Status::kUnmatched;
      row.reason = match.peaksInWindow == 0
                       ? "no peak within " + WindowText(finalWindow)
                       : "its " + CountOf(match.peaksInWindow, "peak", "peaks") + " within " +
                             WindowText(finalWindow) +
                             (match.peaksInWindow == 1 ? " serves" : " serve") +
                             " nearer calibrants";
      continue;
    }
    row.raw = match.raw;
    row.peakLine = peaks.lines[match.peak];
    row.status = CalibrantResult::Status::kUsed;
  }
  UsedColumns used;
  for (std::size_t k = 0; k < matched.matchedCalibrants.size(); ++k) {
    CalibrantResult& row = result.calibrants[matched.matchedCalibrants[k]];
    if (!matched.fit.used[k]) {
      row.status = CalibrantResult::Status::kExcluded;
      row.reason = matched.fit.reasons[k];
      continue;
    }
    used.raws.push_back(row.raw);
    used.references.push_back(row.referenceMass);
  }
  for (const CalibrantResult& row : result.calibrants) {
    if (row.status == CalibrantResult::Status::kUsed) ++result.usedCount;
    if (row.status == CalibrantResult::Status::kExcluded) ++result.excludedCount;
    if (row.status == CalibrantResult::Status::kUnmatched) ++result.unmatchedCount;
    if (row.status != CalibrantResult::Status::kUnmatched && row.Ambiguous()) {
      ++result.ambiguousCount;
    }
  }

  const std::vector<double> fitted = calibration.Constants();
  const auto fittedCount = static_cast<std::uint32_t>(ConstantCount(request.model));
  calibration.Use(request.constants);
  result.before = Measure(calibration, result.calibrants, used, 0, false);
  calibration.Use(fitted);
  result.fittedConstants =
      ReadMainConstants(*components.tofUtilities, calibration.Chain(), request.model);
  result.after = Measure(calibration, result.calibrants, used, fittedCount, true);

  std::vector<CalibrationPoint> usedPoints;
  for (std::size_t i = 0; i < used.raws.size(); ++i) {
    usedPoints.push_back(CalibrationPoint{used.raws[i], used.references[i], 0});
  }
  result.leaveOneOutPpm = RootMeanSquare(LeaveOneOutErrorsPpm(usedPoints, calibration));
  result.chain = ChainTypeNames(calibration.Chain());
  return result;
}

}  // namespace Tavix::Host
