// The drift of a run's m/z scale over retention time, fitted robustly to the lock masses found in
// its MS1 spectra: per spectrum a ppm polynomial p(m) = a0 + a1·m + a2·m² of the measured m/z,
// the correction an HPC transformator applies (m / (1 + p·1e-6)).
//
//   DriftFitSettings settings;                 // quadratic, 300 s window, 3 locks
//   DriftFit fit = FitDrift(times, points, settings);
//   fit.spectra[s].coefficients                // a0, a1, a2 of spectrum s
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "host/recalibrate/PenalizedDrift.h"

namespace Tavix::Host {

/// The order of the ppm polynomial.
enum class PpmModel { kConstant, kLinear, kQuadratic };

/// 1, 2 or 3.
std::size_t CoefficientCount(PpmModel model);
/// "constant", "linear", "quadratic".
const char* PpmModelName(PpmModel model);
std::optional<PpmModel> ParsePpmModelName(std::string_view name);

/// a0, a1, a2 of p(m) = a0 + a1·m + a2·m² (ppm, ppm/Da, ppm/Da²); unused orders are 0.
using PpmCoefficients = std::array<double, 3>;

/// p(m) as the HPC transformator evaluates it: a0 + m·(a1 + m·a2).
double EvaluatePpm(const PpmCoefficients& coefficients, double mz);

/// One lock mass found in one MS1 spectrum.
struct LockPoint {
  std::size_t spectrum = 0;  // index of the MS1 spectrum (into the times)
  std::size_t lock = 0;      // index of the lock mass
  double observedMz = 0.0;   // where p is evaluated: the measured m/z
  double errorPpm = 0.0;     // (observed - reference) / reference · 1e6: the p that corrects it
};

/// Width of the retention-time neighbourhood whose lock masses a spectrum's model is fitted to,
/// by default: the drift of a time-of-flight instrument follows its temperature, which changes
/// over minutes, so five minutes hold tens of spectra (their noise averages out) while the drift
/// stays close to linear within them.
inline constexpr double kDefaultRtWindowSeconds = 300.0;
/// Lock masses a spectrum needs of its own, by default, to count as fitted by its own data:
/// three determine a quadratic.
inline constexpr std::size_t kDefaultMinLocks = 3;

struct DriftFitSettings {
  PpmModel model = PpmModel::kQuadratic;
  /// Full width: a spectrum at time t is fitted to the lock masses of the spectra within
  /// t ± rtWindowSeconds / 2, weighted by their distance in time. 0 fits every spectrum alone.
  double rtWindowSeconds = kDefaultRtWindowSeconds;
  /// When given (and the model has an m/z dependence), the offset a0 has a window of its own:
  /// the dependence on m/z is fitted over rtWindowSeconds, then the offset over this window to
  /// the errors less that dependence. A drift of the flight tube's temperature moves every m/z
  /// by the same ppm and may do so within minutes, while the m/z dependence changes slowly.
  std::optional<double> offsetWindowSeconds;
  /// Smooth instead: every spectrum's own polynomial under a penalty on its coefficients' third
  /// differences in time, the penalty weights chosen by restricted maximum likelihood (see
  /// FitDrift). Where the points cannot determine that fit, the windows are chosen among
  /// kWindowChoicesSeconds by cross-validation.
  bool chooseWindow = false;
  /// When given (and chooseWindow is not set), the penalized smoothing under these weights.
  std::optional<PenaltyWeights> penalty;
  std::size_t minLocks = kDefaultMinLocks;
};

/// Where a spectrum's model comes from.
enum class ModelSource {
  kOwn,              // it has at least minLocks lock masses kept by the robust weights
  kNeighbourhood,    // fewer: the fit of its retention-time neighbourhood
  kNearestSpectrum,  // no fit at its time could be made: the model of the nearest spectrum
  kNone,             // no spectrum of the run has a model
};
const char* ModelSourceName(ModelSource source);

struct SpectrumDrift {
  PpmCoefficients coefficients{};
  ModelSource source = ModelSource::kNone;
  std::size_t locksFound = 0;  // lock masses matched in the spectrum
  std::size_t locksUsed = 0;   // of those, kept by the robust weights (weight > 0)
};

/// The windows a fit chooses from, s: from a few spectra's worth to half an hour, doubling.
inline constexpr double kWindowChoicesSeconds[] = {30.0, 60.0, 120.0, 240.0, 480.0, 960.0, 1920.0};
/// The window the robust weights are first made under, when the window is to be chosen.
inline constexpr double kProvisionalWindowSeconds = 240.0;
/// Robustness iterations under the chosen window.
inline constexpr std::size_t kRobustIterationsAfterChoice = 1;

/// A pair of windows (the whole polynomial's, or its m/z dependence's, and its offset's) and
/// its cross-validation error (ppm).
struct WindowError {
  double windowSeconds;
  double offsetWindowSeconds;
  double errorPpm;
};

struct DriftFit {
  /// The penalty weights of the penalized smoothing, when the drift was smoothed so, and each
  /// coefficient's cut-off period (s): drift cycles longer than it are followed.
  std::optional<PenaltyWeights> penalty;
  std::array<double, 3> cutoffPeriodSeconds{};
  double rtWindowSeconds = 0.0;           // the window used (chosen or given)
  double offsetWindowSeconds = 0.0;       // the offset's: the same unless it had its own
  bool offsetApart = false;               // the offset was fitted in a stage of its own
  std::vector<WindowError> windowErrors;  // of each choice, when the window was chosen
  std::vector<SpectrumDrift> spectra;     // one per spectrum time
  std::vector<double> weights;            // robust weight of each point in [0, 1]; 0: rejected
  double scalePpm = 0.0;                  // robust scale of the residuals (MAD × 1.4826)
};

/// Tukey's biweight tuning constant for residuals in units of their scale: 95 % efficiency at
/// normally distributed errors (Holland and Welsch 1977).
inline constexpr double kBiweightTuning = 4.685;
/// Robustness iterations after the start (as LOWESS does; Cleveland 1979 uses two, three
/// settle the weights of interferences that sit close to the cut).
inline constexpr std::size_t kRobustIterations = 3;

/// The robust fit of the drift. `times` are the MS1 spectra's retention times in seconds;
/// `points` every lock mass found, in any order, each naming its spectrum.
///
/// Smoothing (chooseWindow, the default of the command): each spectrum has its own polynomial
/// in x, its coefficients fitted to all points at once by weighted least squares plus, per
/// coefficient, λ times its mean data weight per spectrum times the sum of its squared third
/// differences over the spectra in time order (divided differences, for uneven spacing). It is
/// a low-pass filter of each coefficient over time (cut-off period 2π·Δ·λ^(1/6), Δ the median
/// spacing): a spectrum with few or no lock masses takes what its neighbours say. The three λ
/// are chosen by restricted maximum likelihood (the penalized fit as a mixed model; Wood 2011),
/// a coordinate search over factors of two: the offset, which may follow the room's
/// temperature within minutes, and the slow m/z dependence each get their own. Restricted
/// likelihood varies less from run to run than cross-validation does, whose differences
/// between smoothings are a few thousandths of the lock masses' own noise. The robust weights
/// are made as below, first under a cut-off of kProvisionalWindowSeconds, then under the
/// smoothing chosen.
///
/// Local fits (a given --rt-window, or where the smoothing cannot be made). Masses enter as x = (m
/// - c) / s with c and s the centre and half-width of the lock masses' range, so the normal
/// equations stay well conditioned. A spectrum at time t0 is fitted by weighted least squares to
/// the points of the spectra within t0 ± h (h = window / 2): the polynomial in x of the model's
/// order, with each coefficient linear in u = (t - t0) / h (a local linear fit in time, as LOWESS
/// makes it), the weight of a point being the tricube (1 - |u|³)³ of its distance times its robust
/// weight; its model is the fit's value at u = 0. A fit of the offset alone (the constant model, or
/// the offset's own stage) is quadratic in u: a local quadratic follows a cycle of the offset with
/// less bias, so that its window can hold more spectra, and it has the parameters to spare. With a
/// window of 0 each spectrum is fitted to its own points alone.
///
/// Choosing the windows: each choice is judged by leave-one-spectrum-out cross-validation, the
/// weighted RMS of every used lock mass's residual from the model at its spectrum's time made
/// without that spectrum (so a window cannot score by fitting a spectrum's own noise); the least
/// wins. A drift that changes fast in time gets a short window, a slow one a long window. First
/// one window for the whole polynomial is chosen; then, for a linear or quadratic model, a
/// window as long or longer for its m/z dependence with the offset's kept, then the offset's
/// window as short or shorter.
///
/// Robust weights start from each lock mass's own series in time: a point's residual from the
/// running median of the same lock mass over its kStartNeighbours neighbours on either side, so
/// that neither an interference (a peak 10-20 ppm off) nor a missing lock mass enters the first
/// fit. Each iteration then fits every spectrum, takes each point's residual from its spectrum's
/// model, the scale s = 1.4826 · median |residual| (at least kMinimumScalePpm), and weights
/// (1 - (r / (4.685 s))²)², 0 beyond 4.685 s. A fit that the points cannot determine (fewer
/// distinct lock masses than coefficients, or all at one time for the time term) drops the time
/// term, then gives no model.
DriftFit FitDrift(const std::vector<double>& times, const std::vector<LockPoint>& points,
                  const DriftFitSettings& settings);

/// The models of every spectrum under fixed robust weights, with the points of lock mass
/// `leftOut` given no weight: the fit that predicts that lock mass from the others. The sources
/// are judged as in FitDrift (without the left-out lock mass).
std::vector<SpectrumDrift> FitDriftWithoutLock(const std::vector<double>& times,
                                               const std::vector<LockPoint>& points,
                                               const std::vector<double>& weights,
                                               const DriftFitSettings& settings,
                                               std::size_t leftOut);

/// FitDriftWithoutLock for each lock mass of `leftOut` in turn, the fit's fixed inputs made once.
std::vector<std::vector<SpectrumDrift>> FitDriftWithoutEachLock(
    const std::vector<double>& times, const std::vector<LockPoint>& points,
    const std::vector<double>& weights, const DriftFitSettings& settings,
    const std::vector<std::size_t>& leftOut);

/// Neighbours on either side, in time, of a lock mass's point whose median starts the weights:
/// 15 values tolerate up to 7 interfered ones in a row.
inline constexpr std::size_t kStartNeighbours = 7;
/// Floor of the robust scale: below the lock-mass precision of the instruments this is made for
/// (0.5-2 ppm for the centroid of a time-of-flight peak), so real noise sets the scale; in a
/// noise-free run it keeps rounding and a model's misfit of hundredths of a ppm (the start's
/// running median lags a trend at the run's ends) from making points look like outliers.
inline constexpr double kMinimumScalePpm = 0.1;

}  // namespace Tavix::Host
