// The recalibration of a run from the lock masses of its MS1 spectra.
#include "host/recalibrate/Recalibration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "Tavix/CCO/ClassIds.h"
#include "Tavix/QMF/BoxedValues.h"
#include "Tavix/QMF/IException.h"
#include "Tavix/QMF/ObjectCreation.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

using QMF::CQMFPtr;
using QMF::IObject;

// Measures how far the lock masses of a run lie from their reference m/z, fits a drift to those
// errors and judges whether the correction helps. LockMassSurvey collects the matches while the
// spectra are read; Recalibrate then computes the errors before, runs the fit, recomputes the
// errors under each spectrum's model, refits without each interior lock mass and applies the
// quality gates. CorrectionChain is shared, mutable state: the coefficients set by Use stay in
// force for whatever goes through the chain next, so Use has to come before each spectrum's errors
// or correction.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Converts the framework's general object to a transformator; the pointer is empty if the object
// is not one, and that is reported here, with its name, rather than at a later call.
TransformatorPtr Created(const CQMFPtr<IObject>& object, const char* what) {
  TransformatorPtr transformator(object);
  if (!transformator) {
    throw DataError(std::string("the ") + what + " created by the framework is no transformator");
  }
  return transformator;
}

// Takes a copy because it overwrites the values. The signed spread has to be computed before the
// signs are dropped: errors of -2, 1 and 3 have the median 1 but the median |error| 2.
ErrorFigures FiguresOf(std::vector<double> errors) {
  ErrorFigures figures;
  figures.count = errors.size();
  figures.spread = ComputeRobustSpread(errors);
  for (double& error : errors) error = std::fabs(error);
  figures.medianAbsolutePpm = ComputeRobustSpread(std::move(errors)).median;
  return figures;
}

/// The module's ppm errors of `points` (indices into `all`) under the chain as it is set.
std::vector<double> ErrorsOf(const std::vector<LockPoint>& all,
                             const std::vector<std::size_t>& points,
                             const std::vector<LockMass>& locks, const TransformatorPtr& chain,
                             CCO::ICalibrationUtilities& utilities) {
  // Both lists are filled in the order of `points`, so errors[j] belongs to points[j]; callers
  // rely on that to store the results back.
  std::vector<double> measured;
  std::vector<double> references;
  for (const std::size_t i : points) {
    measured.push_back(all[i].observedMz);
    references.push_back(locks[all[i].lock].mz);
  }
  std::vector<double> errors;
  utilities.GetMassErrorsPpm(chain, measured, references, errors);
  return errors;
}

double MedianOrNaN(std::vector<double> values) {
  return values.empty() ? kNaN : ComputeRobustSpread(std::move(values)).median;
}

}  // namespace

CorrectionChain::CorrectionChain(const CalibrationComponents& components) {
  try {
    const TransformatorPtr passThrough = Created(
        QMF::CreateQMFObjectWithArgs(CCO::MzPassThroughFunctionClassId(), CCO::kComponentVersion,
                                     std::vector<CQMFPtr<IObject>>{}),
        "m/z pass-through function");
    std::vector<CQMFPtr<IObject>> arguments{CQMFPtr<IObject>(passThrough)};
    // The arguments are the inner function followed by the three coefficients. All start at zero,
    // so the chain applies no ppm correction until Use is called.
    for (int i = 0; i < 3; ++i) arguments.emplace_back(QMF::Real64::Create(0.0));
    m_chain = Created(QMF::CreateQMFObjectWithArgs(CCO::HPCTransformatorClassId(),
                                                   CCO::kComponentVersion, arguments),
                      "HPC transformator");
    m_hpc = components.utilities->FindTransformatorHPC(m_chain);
    m_measured = components.utilities->GetInnermostTransformator(m_chain);
  } catch (const CQMFPtr<QMF::IException>& exception) {
    // Turns a framework exception into the DataError used for the other failures here, so callers
    // handle one type.
    throw DataError("cannot build the correction chain: " + exception->GetMessage());
  }
  if (!m_hpc || !m_measured) {
    throw DataError("the correction chain has no HPC transformator around a function");
  }
}

void CorrectionChain::Use(const PpmCoefficients& coefficients) {
  m_hpc->SetCorrectionCoefficients({coefficients[0], coefficients[1], coefficients[2]});
}

// Tries the whole vector first and falls back to single values if that throws. `refused` is added
// to and not reset, so a caller can total it over many spectra but must start it at zero.
void CorrectionChain::Correct(const std::vector<double>& mz, std::vector<double>& corrected,
                              std::size_t& refused) {
  try {
    m_chain->RawToMassVector(mz, corrected);
    return;
  } catch (const CQMFPtr<QMF::IException>&) {
    // One value the chain cannot map spoils the whole vector: convert one by one.
  }
  // The failed vector call may have left anything in `corrected`; the size is set again and every
  // element overwritten, so the output still lines up with mz.
  corrected.resize(mz.size());
  for (std::size_t i = 0; i < mz.size(); ++i) {
    try {
      corrected[i] = m_chain->RawToMass(mz[i]);
    } catch (const CQMFPtr<QMF::IException>&) {
      corrected[i] = mz[i];
      ++refused;
    }
  }
}

// The lowest and highest m/z start as NaN, meaning no peak seen so far.
LockMassSurvey::LockMassSurvey(std::vector<LockMass> locks, double matchPpm)
    : m_locks(std::move(locks)), m_matchPpm(matchPpm), m_lowestMz(kNaN), m_highestMz(kNaN) {}

void LockMassSurvey::AddSpectrum(std::string id, double rtSeconds, const std::vector<double>& mz) {
  const std::size_t spectrum = m_times.size();
  m_ids.push_back(std::move(id));
  m_times.push_back(rtSeconds);
  // Points at the caller's vector when it is already in order and copies to the scratch member
  // only when it is not, which spares a copy per sorted spectrum.
  const std::vector<double>* sorted = &mz;
  if (!std::is_sorted(mz.begin(), mz.end())) {
    m_sorted = mz;
    std::sort(m_sorted.begin(), m_sorted.end());
    sorted = &m_sorted;
  }
  if (!sorted->empty()) {
    // Written as a negated comparison because any comparison with NaN is false: the first peak
    // therefore replaces the NaN start, and later ones only widen the range.
    if (!(sorted->front() >= m_lowestMz)) m_lowestMz = sorted->front();
    if (!(sorted->back() <= m_highestMz)) m_highestMz = sorted->back();
  }
  for (const LockHit& hit : FindLockMasses(*sorted, m_locks, m_matchPpm)) {
    // The error is a placeholder until Recalibrate fills it in. The spectrum index was taken
    // before the time was appended, so it is this spectrum's position in m_times.
    m_points.push_back(LockPoint{spectrum, hit.lock, hit.observedMz, 0.0});
  }
}

Recalibration Recalibrate(const LockMassSurvey& survey, const DriftFitSettings& settings,
                          CorrectionChain& chain, CCO::ICalibrationUtilities& utilities,
                          const std::string& runName, const std::string& lockTableName) {
  const std::vector<LockMass>& locks = survey.Locks();
  if (survey.Times().empty()) throw DataError(runName + ": the run has no MS1 spectra");
  Recalibration result;
  result.settings = settings;
  for (const LockMass& lock : locks) {
    // If no spectrum had a peak, both limits are NaN and the test fails for each lock mass, so
    // such a run ends in the DataError below.
    if (lock.mz >= survey.LowestMz() && lock.mz <= survey.HighestMz()) ++result.locksInRange;
  }
  if (result.locksInRange == 0) {
    throw DataError(lockTableName + ": no lock mass lies within the m/z range of the run's MS1 " +
                    "spectra (" + FormatFixed(survey.LowestMz(), 4) + " to " +
                    FormatFixed(survey.HighestMz(), 4) + ")");
  }
  result.points = survey.Points();
  std::vector<std::size_t> all(result.points.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  // Errors before the correction go through the pass-through function alone, so the chain's
  // coefficients do not matter here. They have to be stored in the points before FitDrift, which
  // fits them.
  const std::vector<double> before =
      ErrorsOf(result.points, all, locks, chain.Measured(), utilities);
  for (std::size_t i = 0; i < all.size(); ++i) result.points[i].errorPpm = before[i];

  const std::vector<double>& times = survey.Times();
  DriftFit fit = FitDrift(times, result.points, settings);
  // The leave-one-lock-mass-out fits use the window the fit chose.
  result.settings.rtWindowSeconds = fit.rtWindowSeconds;
  result.settings.offsetWindowSeconds =
      fit.offsetApart ? std::optional<double>(fit.offsetWindowSeconds) : std::nullopt;
  result.settings.penalty = fit.penalty;
  result.cutoffPeriodSeconds = fit.cutoffPeriodSeconds;
  // Freezes the choice: the refits without a lock mass then differ from the main fit by the
  // missing lock mass and not by another window. Whether a choice was made is read from the
  // caller's settings, as this copy no longer tells.
  result.settings.chooseWindow = false;
  result.windowChosen = settings.chooseWindow;
  result.windowErrors = fit.windowErrors;
  result.weights = std::move(fit.weights);
  result.scalePpm = fit.scalePpm;

  // The errors after, spectrum by spectrum under its own coefficients.
  std::vector<std::vector<std::size_t>> bySpectrum(times.size());
  // Groups point indices by spectrum so that the chain's coefficients are set once per spectrum
  // and not once per point.
  for (std::size_t i = 0; i < result.points.size(); ++i) {
    bySpectrum[result.points[i].spectrum].push_back(i);
  }
  result.errorsAfterPpm.assign(result.points.size(), kNaN);
  result.spectra.resize(times.size());
  std::vector<double> usedBefore;
  std::vector<double> usedAfter;
  for (std::size_t s = 0; s < times.size(); ++s) {
    SpectrumRecalibration& spectrum = result.spectra[s];
    spectrum.drift = fit.spectra[s];
    switch (spectrum.drift.source) {
      case ModelSource::kOwn:
        ++result.ownModels;
        break;
      case ModelSource::kNeighbourhood:
        ++result.neighbourhoodModels;
        break;
      case ModelSource::kNearestSpectrum:
        ++result.nearestModels;
        break;
      case ModelSource::kNone:
        break;
    }
    chain.Use(spectrum.drift.coefficients);
    const std::vector<double> after =
        ErrorsOf(result.points, bySpectrum[s], locks, chain.Chain(), utilities);
    std::vector<double> spectrumBefore;
    std::vector<double> spectrumAfter;
    for (std::size_t j = 0; j < bySpectrum[s].size(); ++j) {
      const std::size_t i = bySpectrum[s][j];
      result.errorsAfterPpm[i] = after[j];
      // A rejected point still gets its error after, but it enters neither the spectrum's medians
      // nor the overall figures.
      if (!(result.weights[i] > 0.0)) continue;
      spectrumBefore.push_back(result.points[i].errorPpm);
      spectrumAfter.push_back(after[j]);
    }
    spectrum.medianBeforePpm = MedianOrNaN(spectrumBefore);
    spectrum.medianAfterPpm = MedianOrNaN(spectrumAfter);
    usedBefore.insert(usedBefore.end(), spectrumBefore.begin(), spectrumBefore.end());
    usedAfter.insert(usedAfter.end(), spectrumAfter.begin(), spectrumAfter.end());
  }
  result.usedPoints = usedBefore.size();
  result.rejectedPoints = result.points.size() - result.usedPoints;
  result.before = FiguresOf(std::move(usedBefore));
  result.after = FiguresOf(std::move(usedAfter));

  // Interior lock masses: found, and neither the lowest nor the highest of those found.
  std::vector<bool> found(locks.size(), false);
  // Any match counts as found here, even one with weight 0, so a lock mass that was always
  // rejected can still set the lowest or highest m/z.
  for (const LockPoint& point : result.points) found[point.lock] = true;
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -lowest;
  for (std::size_t lock = 0; lock < locks.size(); ++lock) {
    if (!found[lock]) continue;
    lowest = std::min(lowest, locks[lock].mz);
    highest = std::max(highest, locks[lock].mz);
  }
  std::vector<std::size_t> interior;
  for (std::size_t lock = 0; lock < locks.size(); ++lock) {
    // Leaving out an outermost lock mass would test extrapolation, so just those strictly between
    // count. With 400, 600 and 800 found, only 600 is interior; with two found, none is.
    if (found[lock] && locks[lock].mz > lowest && locks[lock].mz < highest)
      interior.push_back(lock);
  }
  // Passes on the weights of the main fit. The result has one list of drifts per interior lock
  // mass, in the order of `interior`, each indexed by spectrum.
  const std::vector<std::vector<SpectrumDrift>> withoutEach =
      FitDriftWithoutEachLock(times, result.points, result.weights, result.settings, interior);
  double sumOfSquares = 0.0;
  for (std::size_t n = 0; n < interior.size(); ++n) {
    const std::size_t lock = interior[n];
    const std::vector<SpectrumDrift>& without = withoutEach[n];
    for (std::size_t s = 0; s < times.size(); ++s) {
      std::vector<std::size_t> mine;
      for (const std::size_t i : bySpectrum[s]) {
        if (result.points[i].lock == lock && result.weights[i] > 0.0) mine.push_back(i);
      }
      // Skips spectra where this lock mass was not used or where the remaining ones gave no model,
      // so neither adds to the sum or the count.
      if (mine.empty() || without[s].source == ModelSource::kNone) continue;
      chain.Use(without[s].coefficients);
      for (const double error : ErrorsOf(result.points, mine, locks, chain.Chain(), utilities)) {
        sumOfSquares += error * error;
        ++result.leaveOneOutPoints;
      }
    }
  }
  // Errors of 1 and -3 ppm give sqrt((1 + 9) / 2) = 2.236 ppm.
  result.leaveOneOutPpm =
      result.leaveOneOutPoints > 0
          ? std::sqrt(sumOfSquares / static_cast<double>(result.leaveOneOutPoints))
          : kNaN;

  // The quality gates.
  if (result.points.empty()) {
    result.failedGates.push_back({"no lock mass was found in any MS1 spectrum"});
  } else {
    // Compares in whole numbers: of 10 spectra, 5 with models of their own pass, while 4 fail and
    // the reason says 6 of 10.
    if (2 * result.ownModels < times.size()) {
      result.failedGates.push_back(
          {"most MS1 spectra (" + std::to_string(times.size() - result.ownModels) + " of " +
           std::to_string(times.size()) + ") have fewer than " + std::to_string(settings.minLocks) +
           " lock masses of their own"});
    }
    // With 4.0 ppm before, the limit is 3.6: 3.5 passes and 3.7 fails. The negation also fails the
    // gate when no point was used and both medians are NaN. The reason spells out 10 %, so it has
    // to change together with kRequiredImprovement.
    if (!(result.after.medianAbsolutePpm <
          (1.0 - kRequiredImprovement) * result.before.medianAbsolutePpm)) {
      result.failedGates.push_back({"the lock masses' median |error| after (" +
                                    FormatFixed(result.after.medianAbsolutePpm, 3) +
                                    " ppm) is not 10 % below that before (" +
                                    FormatFixed(result.before.medianAbsolutePpm, 3) + " ppm)"});
    }
  }
  return result;
}

}  // namespace Tavix::Host
