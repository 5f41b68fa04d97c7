// The recalibration of a run from the lock masses of its MS1 spectra: the lock masses found, the
// robust drift fit, and every figure computed by the module's components through a correction
// chain, an HPC transformator around the m/z pass-through function.
//
//   LockMassSurvey survey(locks, 20.0);
//   survey.AddSpectrum("scan=1", 12.5, mz);         // each MS1 spectrum, in file order
//   CorrectionChain chain(components);
//   Recalibration result = Recalibrate(survey, settings, chain, *components.utilities);
//   chain.Use(result.spectra[s].drift.coefficients);
//   chain.Correct(mz, corrected);
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Tavix/CCO/ICalibrationTransformatorHPC.h"
#include "Tavix/CCO/ICalibrationUtilities.h"
#include "host/calibrate/RobustSpread.h"
#include "host/components/ChainBuilding.h"
#include "host/components/ComponentModules.h"
#include "host/recalibrate/DriftFit.h"
#include "host/recalibrate/LockMassMatching.h"

namespace Tavix::Host {

/// The correction of the spectra: an HPC transformator around the m/z pass-through function,
/// both created through the framework; the coefficients are set on the HPC transformator that
/// the module's FindTransformatorHPC finds in the chain, and the measured m/z that the module's
/// GetInnermostTransformator gives (the pass-through function) serve the errors before.
class CorrectionChain {
 public:
  explicit CorrectionChain(const CalibrationComponents& components);
  /// Sets the HPC transformator's coefficients.
  void Use(const PpmCoefficients& coefficients);
  /// Every m/z through the chain (RawToMassVector); a value the chain refuses (not finite, not
  /// positive) is kept as it was and counted in `refused`.
  void Correct(const std::vector<double>& mz, std::vector<double>& corrected, std::size_t& refused);
  /// The whole chain and its innermost function (the m/z as measured).
  const TransformatorPtr& Chain() const { return m_chain; }
  const TransformatorPtr& Measured() const { return m_measured; }

 private:
  TransformatorPtr m_chain;
  TransformatorPtr m_measured;
  QMF::CQMFPtr<CCO::ICalibrationTransformatorHPC> m_hpc;
};

/// The lock masses found in the MS1 spectra of a run, gathered spectrum by spectrum as the run
/// is read: memory grows with the spectra and lock masses, not with the peaks.
class LockMassSurvey {
 public:
  LockMassSurvey(std::vector<LockMass> locks, double matchPpm);
  /// Finds the lock masses in one MS1 spectrum (its m/z in any order).
  void AddSpectrum(std::string id, double rtSeconds, const std::vector<double>& mz);

  const std::vector<LockMass>& Locks() const { return m_locks; }
  const std::vector<std::string>& Ids() const { return m_ids; }
  const std::vector<double>& Times() const { return m_times; }
  /// Every lock mass found; errorPpm is filled in by Recalibrate.
  const std::vector<LockPoint>& Points() const { return m_points; }
  /// The lowest and highest m/z of any MS1 peak; NaN before the first peak.
  double LowestMz() const { return m_lowestMz; }
  double HighestMz() const { return m_highestMz; }

 private:
  std::vector<LockMass> m_locks;
  double m_matchPpm;
  std::vector<std::string> m_ids;
  std::vector<double> m_times;
  std::vector<LockPoint> m_points;
  std::vector<double> m_sorted;  // scratch
  double m_lowestMz;
  double m_highestMz;
};

/// The lock-mass errors of a set of points: median, MAD, and the median of |error|.
struct ErrorFigures {
  std::size_t count = 0;
  RobustSpread spread;  // NaN for no points
  double medianAbsolutePpm = 0.0;
};

/// One MS1 spectrum's part.
struct SpectrumRecalibration {
  SpectrumDrift drift;
  double medianBeforePpm = 0.0;  // of its used lock masses; NaN for none
  double medianAfterPpm = 0.0;
};

/// How much lower the lock masses' median |error| must be after than before for the correction
/// to count as better: a fit to a run without drift lowers it by a few per cent by fitting
/// noise alone, so a smaller gain is no sign of a drift corrected.
inline constexpr double kRequiredImprovement = 0.1;

/// Why a recalibration is not to be trusted.
struct QualityGate {
  std::string reason;  // one sentence
};

struct Recalibration {
  DriftFitSettings settings;              // with the window used
  bool windowChosen = false;              // the smoothing (or windows) chosen from the data
  std::vector<WindowError> windowErrors;  // of each choice then
  /// With the penalized smoothing (settings.penalty): each coefficient's cut-off period, s.
  std::array<double, 3> cutoffPeriodSeconds{};
  std::vector<SpectrumRecalibration> spectra;  // one per MS1 spectrum, in file order
  std::vector<LockPoint> points;               // errors from the module
  std::vector<double> weights;                 // robust weight of each point
  std::vector<double> errorsAfterPpm;          // of each point under its spectrum's model
  double scalePpm = 0.0;
  std::size_t usedPoints = 0;
  std::size_t rejectedPoints = 0;  // matched, but weight 0: interferences and wrong peaks
  std::size_t ownModels = 0;
  std::size_t neighbourhoodModels = 0;  // fewer than minLocks of their own
  std::size_t nearestModels = 0;        // no fit at their time: the nearest spectrum's
  std::size_t locksInRange = 0;         // lock masses within the run's m/z range
  ErrorFigures before;                  // of the used points, measured m/z
  ErrorFigures after;                   // corrected
  /// RMS of the used points of each interior lock mass (neither the lowest nor the highest found)
  /// under the fit of the other lock masses; NaN when there is none.
  double leaveOneOutPpm = 0.0;
  std::size_t leaveOneOutPoints = 0;
  std::vector<QualityGate> failedGates;
};

/// Fits the drift and computes every error through `chain` with the module's GetMassErrorsPpm.
/// Throws DataError for a survey without spectra and for lock masses none of which lies within
/// the run's m/z range.
Recalibration Recalibrate(const LockMassSurvey& survey, const DriftFitSettings& settings,
                          CorrectionChain& chain, CCO::ICalibrationUtilities& utilities,
                          const std::string& runName, const std::string& lockTableName);

}  // namespace Tavix::Host
