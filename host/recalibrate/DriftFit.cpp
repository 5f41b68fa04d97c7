// The robust fit of a run's drift over retention time.
#include "host/recalibrate/DriftFit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "host/calibrate/RobustSpread.h"

namespace Tavix::Host {
namespace {

/// Coefficients of the largest local fit: a quadratic in m/z, each coefficient linear in time
/// (an offset alone is quadratic in time: three parameters).
constexpr std::size_t kMaxCoefficients = 3;
constexpr std::size_t kMaxParameters = 2 * kMaxCoefficients;
/// A Cholesky pivot below this fraction of the largest diagonal element means the points do not
/// determine the parameter: far above the rounding of sums of a few thousand terms (1e-13), far
/// below what any real spread of lock masses or times gives after scaling to [-1, 1].
constexpr double kPivotTolerance = 1e-10;

/// The x = (m - centre) / halfWidth of the fit.
struct MassScaling {
  double centre = 0.0;
  double halfWidth = 1.0;
  double X(double mz) const { return (mz - centre) / halfWidth; }
};

MassScaling ScalingOf(const std::vector<LockPoint>& points) {
  if (points.empty()) return {};
  const auto [low, high] = std::minmax_element(
      points.begin(), points.end(),
      [](const LockPoint& a, const LockPoint& b) { return a.observedMz < b.observedMz; });
  MassScaling scaling;
  scaling.centre = 0.5 * (low->observedMz + high->observedMz);
  const double halfWidth = 0.5 * (high->observedMz - low->observedMz);
  // One m/z only: any width does; the fit then determines a constant alone.
  scaling.halfWidth = halfWidth > 0.0 ? halfWidth : 1.0;
  return scaling;
}

/// Weighted normal equations of up to kMaxParameters parameters, solved by Cholesky.
class NormalEquations {
 public:
  explicit NormalEquations(std::size_t size) : m_size(size) {}
  /// Element (i, j), j <= i, of the matrix, and element i of the right-hand side.
  double& At(std::size_t i, std::size_t j) { return m_matrix[i][j]; }
  double& Rhs(std::size_t i) { return m_rhs[i]; }
  /// The solution of the leading `size` × `size` system, or false where a pivot is too small.
  bool Solve(std::size_t size, double* solution) const {
    assert(size <= m_size && "a leading block of the equations");
    double factor[kMaxParameters][kMaxParameters] = {};
    double largest = 0.0;
    for (std::size_t i = 0; i < size; ++i) largest = std::max(largest, m_matrix[i][i]);
    if (!(largest > 0.0)) return false;
    for (std::size_t j = 0; j < size; ++j) {
      double pivot = m_matrix[j][j];
      for (std::size_t k = 0; k < j; ++k) pivot -= factor[j][k] * factor[j][k];
      if (!(pivot > kPivotTolerance * largest)) return false;
      factor[j][j] = std::sqrt(pivot);
      for (std::size_t i = j + 1; i < size; ++i) {
        double sum = m_matrix[i][j];
        for (std::size_t k = 0; k < j; ++k) sum -= factor[i][k] * factor[j][k];
        factor[i][j] = sum / factor[j][j];
      }
    }
    double y[kMaxParameters] = {};
    for (std::size_t i = 0; i < size; ++i) {
      double sum = m_rhs[i];
      for (std::size_t k = 0; k < i; ++k) sum -= factor[i][k] * y[k];
      y[i] = sum / factor[i][i];
    }
    for (std::size_t i = size; i-- > 0;) {
      double sum = y[i];
      for (std::size_t k = i + 1; k < size; ++k) sum -= factor[k][i] * solution[k];
      solution[i] = sum / factor[i][i];
    }
    return true;
  }

 private:
  [[maybe_unused]] std::size_t m_size;                   // read by the assertion only
  double m_matrix[kMaxParameters][kMaxParameters] = {};  // lower triangle
  double m_rhs[kMaxParameters] = {};
};

/// The coefficients in m of the polynomial b0 + b1·x + b2·x², x = (m - c) / s.
PpmCoefficients InMass(const double* b, std::size_t count, const MassScaling& scaling) {
  const double c = scaling.centre;
  const double s = scaling.halfWidth;
  PpmCoefficients a{};
  const double b1 = count > 1 ? b[1] : 0.0;
  const double b2 = count > 2 ? b[2] : 0.0;
  a[0] = b[0] - b1 * c / s + b2 * (c / s) * (c / s);
  a[1] = b1 / s - 2.0 * b2 * c / (s * s);
  a[2] = b2 / (s * s);
  return a;
}

/// (1 - |u|³)³ for |u| < 1, else 0.
double Tricube(double u) {
  const double a = std::fabs(u);
  if (a >= 1.0) return 0.0;
  const double v = 1.0 - a * a * a;
  return v * v * v;
}

/// (1 - (r / (c s))²)² for |r| < c s, else 0.
double Biweight(double residual, double scale) {
  const double u = residual / (kBiweightTuning * scale);
  if (!(std::fabs(u) < 1.0)) return 0.0;
  const double v = 1.0 - u * u;
  return v * v;
}

constexpr std::size_t kNoSpectrum = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kNoLock = std::numeric_limits<std::size_t>::max();
/// Rises of the cross-validation error in a row after which longer windows are not tried.
constexpr std::size_t kRisesThatEndTheSearch = 2;
/// Knots of a local fit per window: at an eighth of the window's half-width apart, the linear
/// interpolation between them departs from the fit by well under a thousandth of its change
/// over the window.
constexpr std::size_t kKnotsPerWindow = 16;
/// Spectra a cross-validation predicts at most: enough that the error of a few hundred lock
/// masses' predictions decides between windows, while a long run costs no more.
constexpr std::size_t kCrossValidationSpectra = 300;
/// Lock masses a spectrum's mask holds.
constexpr std::size_t kMaskBits = 64;

std::size_t PopCount(std::uint64_t bits) {
  std::size_t count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
}

/// How the models are made: one local fit of the whole polynomial over `window`, or, with
/// `separateOffset`, the polynomial's dependence on m/z over `window` and then its offset over
/// `offsetWindow`, fitted to the points' errors less that dependence.
struct FitPlan {
  std::size_t coefficients = 3;
  double window = 0.0;
  bool separateOffset = false;
  double offsetWindow = 0.0;
};

FitPlan PlanOf(const DriftFitSettings& settings) {
  FitPlan plan;
  plan.coefficients = CoefficientCount(settings.model);
  plan.window = settings.rtWindowSeconds;
  plan.separateOffset = settings.offsetWindowSeconds.has_value() && plan.coefficients > 1;
  plan.offsetWindow = settings.offsetWindowSeconds.value_or(settings.rtWindowSeconds);
  return plan;
}

/// The fit's fixed inputs: the points in time order and per spectrum.
class DriftFitter {
 public:
  DriftFitter(const std::vector<double>& times, const std::vector<LockPoint>& points,
              std::size_t minLocks)
      : m_times(times), m_points(points), m_minLocks(minLocks), m_scaling(ScalingOf(points)) {
    m_byTime.resize(points.size());
    std::iota(m_byTime.begin(), m_byTime.end(), std::size_t{0});
    std::sort(m_byTime.begin(), m_byTime.end(), [this](std::size_t a, std::size_t b) {
      const double ta = m_times[m_points[a].spectrum];
      const double tb = m_times[m_points[b].spectrum];
      return ta < tb || (ta == tb && a < b);
    });
    m_bySpectrum.assign(times.size(), {});
    for (std::size_t i = 0; i < points.size(); ++i) m_bySpectrum[points[i].spectrum].push_back(i);
    for (const LockPoint& point : points) m_lockCount = std::max(m_lockCount, point.lock + 1);
    m_spectraByTime.resize(times.size());
    std::iota(m_spectraByTime.begin(), m_spectraByTime.end(), std::size_t{0});
    std::stable_sort(m_spectraByTime.begin(), m_spectraByTime.end(),
                     [this](std::size_t a, std::size_t b) { return m_times[a] < m_times[b]; });
    for (const std::size_t s : m_spectraByTime) m_spectrumTimes.push_back(m_times[s]);
    m_lockStamp.assign(m_lockCount, 0);
  }

  /// Every spectrum's model under `weights` and `plan`, lock mass `leftOut` (if any) given no
  /// weight.
  std::vector<SpectrumDrift> FitAll(const std::vector<double>& weights, std::size_t leftOut,
                                    const FitPlan& plan) const {
    std::vector<SpectrumDrift> spectra = Counted(weights, leftOut);
    return Assemble(std::move(spectra), FitStages(weights, leftOut, plan), plan.window > 0.0);
  }

  /// Every spectrum's lock masses found and used (lock mass `leftOut` not counted).
  std::vector<SpectrumDrift> Counted(const std::vector<double>& weights,
                                     std::size_t leftOut) const {
    std::vector<SpectrumDrift> spectra(m_times.size());
    for (std::size_t s = 0; s < m_times.size(); ++s) {
      for (const std::size_t i : m_bySpectrum[s]) {
        if (m_points[i].lock == leftOut) continue;
        ++spectra[s].locksFound;
        if (weights[i] > 0.0) ++spectra[s].locksUsed;
      }
    }
    return spectra;
  }

  /// The points as the penalized smoothing takes them (x scaled as the local fits scale it).
  std::vector<PenalizedPoint> PenalizedPoints() const {
    std::vector<PenalizedPoint> points;
    points.reserve(m_points.size());
    for (const LockPoint& point : m_points) {
      points.push_back({point.spectrum, m_scaling.X(point.observedMz), point.errorPpm});
    }
    return points;
  }

  /// Every spectrum's model from the penalized smoothing under `weights` and `lambdas`, lock
  /// mass `leftOut` given no weight; nothing where the points do not determine it.
  std::optional<std::vector<SpectrumDrift>> FitPenalized(const PenalizedDrift& smoother,
                                                         const std::vector<double>& weights,
                                                         std::size_t leftOut,
                                                         const PenaltyWeights& lambdas,
                                                         std::size_t k) const {
    std::vector<double> used = weights;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
      if (m_points[i].lock == leftOut) used[i] = 0.0;
    }
    std::vector<PolynomialOfX> b;
    if (!smoother.Fit(used, lambdas, b, nullptr)) return std::nullopt;
    Fits fits;
    fits.coefficients.resize(m_times.size());
    fits.fitted.assign(m_times.size(), true);
    for (std::size_t s = 0; s < m_times.size(); ++s) {
      fits.coefficients[s] = InMass(b[s].data(), k, m_scaling);
    }
    return Assemble(Counted(weights, leftOut), fits, true);
  }

  /// The weighted RMS of every used point's residual from the model at its spectrum's time
  /// made without that spectrum's points: how well a plan predicts lock masses it has not seen.
  /// NaN when no spectrum can be predicted.
  double CrossValidationError(const std::vector<double>& weights, const FitPlan& plan) const {
    const std::size_t k = plan.coefficients;
    const Moments moments = MomentsOf(weights, kNoLock, k, nullptr);
    std::optional<Moments> offsetMoments;
    if (plan.separateOffset) {
      const Fits full = FitStages(weights, kNoLock, plan);
      std::vector<double> offsets;
      std::vector<double> offsetWeights;
      OffsetResiduals(full, weights, offsets, offsetWeights);
      offsetMoments.emplace(MomentsOf(offsetWeights, kNoLock, 1, &offsets));
    }
    double sum = 0.0;
    double weightSum = 0.0;
    // At most kCrossValidationSpectra spectra, evenly spread in time, are predicted.
    const std::size_t stride =
        (m_spectraByTime.size() + kCrossValidationSpectra - 1) / kCrossValidationSpectra;
    for (std::size_t position = 0; position < m_spectraByTime.size(); position += stride) {
      const std::size_t s = m_spectraByTime[position];
      PpmCoefficients coefficients{};
      bool predicted = false;
      for (const std::size_t i : m_bySpectrum[s]) {
        if (!(weights[i] > 0.0)) continue;
        if (!predicted) {
          if (!FitAt(s, moments, plan.window, k, s, coefficients)) break;
          if (offsetMoments) {
            PpmCoefficients offset{};
            if (!FitAt(s, *offsetMoments, plan.offsetWindow, 1, s, offset)) break;
            coefficients[0] = offset[0];
          }
          predicted = true;
        }
        const double r = m_points[i].errorPpm - EvaluatePpm(coefficients, m_points[i].observedMz);
        sum += weights[i] * r * r;
        weightSum += weights[i];
      }
    }
    return weightSum > 0.0 ? std::sqrt(sum / weightSum) : std::numeric_limits<double>::quiet_NaN();
  }

  /// Each point's residual from its spectrum's model; NaN where the spectrum has none.
  std::vector<double> Residuals(const std::vector<SpectrumDrift>& spectra) const {
    std::vector<double> residuals(m_points.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < m_points.size(); ++i) {
      const SpectrumDrift& drift = spectra[m_points[i].spectrum];
      if (drift.source == ModelSource::kNone) continue;
      residuals[i] = m_points[i].errorPpm - EvaluatePpm(drift.coefficients, m_points[i].observedMz);
    }
    return residuals;
  }

  /// Residuals from each lock mass's running median over its neighbours in time.
  std::vector<double> StartResiduals() const {
    std::vector<std::vector<std::size_t>> series(m_lockCount);
    for (const std::size_t index : m_byTime) series[m_points[index].lock].push_back(index);
    std::vector<double> residuals(m_points.size(), 0.0);
    std::vector<double> window;
    for (const std::vector<std::size_t>& lockSeries : series) {
      for (std::size_t position = 0; position < lockSeries.size(); ++position) {
        const std::size_t first = position > kStartNeighbours ? position - kStartNeighbours : 0;
        const std::size_t last = std::min(lockSeries.size(), position + kStartNeighbours + 1);
        window.clear();
        for (std::size_t j = first; j < last; ++j)
          window.push_back(m_points[lockSeries[j]].errorPpm);
        const double median = ComputeRobustSpread(window).median;
        residuals[lockSeries[position]] = m_points[lockSeries[position]].errorPpm - median;
      }
    }
    return residuals;
  }

 private:
  /// Per spectrum, the weighted sums of its used points that the normal equations are made of:
  /// S_p = Σ w·x^p (p < 2k - 1) and R_p = Σ w·x^p·e (p < k), and the lock masses used. A fit
  /// then sums spectra, not points: the points of one spectrum share their time.
  struct Moments {
    std::vector<std::array<double, 2 * kMaxCoefficients - 1>> sums;
    std::vector<std::array<double, kMaxCoefficients>> rhs;
    std::vector<std::size_t>
        lockStart;  // spectrum s's locks: locks[lockStart[s], lockStart[s + 1])
    std::vector<std::size_t> locks;
    /// With at most 64 lock masses, each spectrum's as a bit mask (bit = lock index).
    bool lockMasks = false;
    std::vector<std::uint64_t> masks;
  };

  /// The models a plan's stages give each spectrum, where they could be made.
  struct Fits {
    std::vector<PpmCoefficients> coefficients;
    std::vector<bool> fitted;
  };

  /// The models of every spectrum from `fits`; `shared` where they share their neighbours'
  /// points (a spectrum fitted alone without enough lock masses of its own takes the nearest
  /// one's model instead).
  std::vector<SpectrumDrift> Assemble(std::vector<SpectrumDrift> spectra, const Fits& fits,
                                      bool shared) const {
    std::vector<bool> fitted(m_times.size(), false);
    for (std::size_t s = 0; s < m_times.size(); ++s) {
      SpectrumDrift& drift = spectra[s];
      const bool own = drift.locksUsed >= m_minLocks;
      if (!fits.fitted[s] || (!shared && !own)) continue;
      drift.coefficients = fits.coefficients[s];
      drift.source = own ? ModelSource::kOwn : ModelSource::kNeighbourhood;
      fitted[s] = true;
    }
    TakeNearestModels(spectra, fitted);
    return spectra;
  }

  /// `values` in place of the points' errors where given.
  Moments MomentsOf(const std::vector<double>& weights, std::size_t leftOut, std::size_t k,
                    const std::vector<double>* values) const {
    Moments moments;
    moments.sums.assign(m_times.size(), {});
    moments.rhs.assign(m_times.size(), {});
    moments.lockStart.assign(m_times.size() + 1, 0);
    moments.lockMasks = m_lockCount <= kMaskBits;
    if (moments.lockMasks) moments.masks.assign(m_times.size(), 0);
    for (std::size_t s = 0; s < m_times.size(); ++s) {
      moments.lockStart[s] = moments.locks.size();
      for (const std::size_t i : m_bySpectrum[s]) {
        const LockPoint& point = m_points[i];
        const double weight = weights[i];
        if (point.lock == leftOut || !(weight > 0.0)) continue;
        moments.locks.push_back(point.lock);
        if (moments.lockMasks) moments.masks[s] |= std::uint64_t{1} << point.lock;
        const double value = values ? (*values)[i] : point.errorPpm;
        const double x = m_scaling.X(point.observedMz);
        double power = weight;
        for (std::size_t p = 0; p < 2 * k - 1; ++p) {
          moments.sums[s][p] += power;
          if (p < k) moments.rhs[s][p] += power * value;
          power *= x;
        }
      }
    }
    moments.lockStart[m_times.size()] = moments.locks.size();
    return moments;
  }

  /// The plan's stages at every spectrum.
  Fits FitStages(const std::vector<double>& weights, std::size_t leftOut,
                 const FitPlan& plan) const {
    Fits fits;
    fits.coefficients.assign(m_times.size(), PpmCoefficients{});
    fits.fitted.assign(m_times.size(), false);
    const Moments moments = MomentsOf(weights, leftOut, plan.coefficients, nullptr);
    FitEverySpectrum(moments, plan.window, plan.coefficients, fits);
    if (!plan.separateOffset) return fits;
    std::vector<double> offsets;
    std::vector<double> offsetWeights;
    OffsetResiduals(fits, weights, offsets, offsetWeights);
    const Moments offsetMoments = MomentsOf(offsetWeights, leftOut, 1, &offsets);
    Fits offset;
    offset.coefficients.assign(m_times.size(), PpmCoefficients{});
    offset.fitted.assign(m_times.size(), false);
    FitEverySpectrum(offsetMoments, plan.offsetWindow, 1, offset);
    for (std::size_t s = 0; s < m_times.size(); ++s) {
      fits.fitted[s] = fits.fitted[s] && offset.fitted[s];
      fits.coefficients[s][0] = offset.coefficients[s][0];
    }
    return fits;
  }

  /// The fit of `k` coefficients over `window` at every spectrum. With a window, the fits are
  /// made at knots, spectra at least window / kKnotsPerWindow apart in time (the first and the
  /// last always), and interpolated linearly in time between them: a local fit changes smoothly
  /// over a fraction of its window, and a long window would otherwise cost its length at every
  /// spectrum. A spectrum between knots that are not both fitted is fitted itself.
  void FitEverySpectrum(const Moments& moments, double window, std::size_t k, Fits& fits) const {
    const std::size_t count = m_spectraByTime.size();
    if (!(window > 0.0)) {
      for (std::size_t s = 0; s < count; ++s) {
        fits.fitted[s] = FitAt(s, moments, window, k, kNoSpectrum, fits.coefficients[s]);
      }
      return;
    }
    const double spacing = window / static_cast<double>(kKnotsPerWindow);
    std::vector<std::size_t> knots;  // positions in time order
    for (std::size_t position = 0; position < count; ++position) {
      if (knots.empty() || position + 1 == count ||
          m_spectrumTimes[position] >= m_spectrumTimes[knots.back()] + spacing) {
        knots.push_back(position);
      }
    }
    for (const std::size_t position : knots) {
      const std::size_t s = m_spectraByTime[position];
      fits.fitted[s] = FitAt(s, moments, window, k, kNoSpectrum, fits.coefficients[s]);
    }
    for (std::size_t knot = 0; knot + 1 < knots.size(); ++knot) {
      const std::size_t a = m_spectraByTime[knots[knot]];
      const std::size_t b = m_spectraByTime[knots[knot + 1]];
      const double span = m_times[b] - m_times[a];
      for (std::size_t position = knots[knot] + 1; position < knots[knot + 1]; ++position) {
        const std::size_t s = m_spectraByTime[position];
        if (!(fits.fitted[a] && fits.fitted[b] && span > 0.0)) {
          fits.fitted[s] = FitAt(s, moments, window, k, kNoSpectrum, fits.coefficients[s]);
          continue;
        }
        const double f = (m_times[s] - m_times[a]) / span;
        for (std::size_t c = 0; c < kMaxCoefficients; ++c) {
          fits.coefficients[s][c] =
              (1.0 - f) * fits.coefficients[a][c] + f * fits.coefficients[b][c];
        }
        fits.fitted[s] = true;
      }
    }
  }

  /// Each point's error less its spectrum's dependence on m/z (a1·m + a2·m²): what the offset
  /// stage fits. Points of spectra without a model get no weight there.
  void OffsetResiduals(const Fits& fits, const std::vector<double>& weights,
                       std::vector<double>& offsets, std::vector<double>& offsetWeights) const {
    offsets.assign(m_points.size(), 0.0);
    offsetWeights = weights;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
      const std::size_t s = m_points[i].spectrum;
      if (!fits.fitted[s]) {
        offsetWeights[i] = 0.0;
        continue;
      }
      const PpmCoefficients& a = fits.coefficients[s];
      const double mz = m_points[i].observedMz;
      offsets[i] = m_points[i].errorPpm - mz * (a[1] + mz * a[2]);
    }
  }

  /// The model of `k` coefficients of spectrum `s` from the spectra within `window` of it
  /// (spectrum `excludedSpectrum` left out); false when they cannot make one.
  bool FitAt(std::size_t s, const Moments& moments, double window, std::size_t k,
             std::size_t excludedSpectrum, PpmCoefficients& coefficients) const {
    const bool timeTerm = window > 0.0;
    // Terms in time: u^0, u^1 (and u^2 for an offset alone).
    const std::size_t timeTerms = timeTerm ? (k == 1 ? 3 : 2) : 1;
    NormalEquations equations(timeTerms * k);
    ++m_stamp;
    std::size_t distinctLocks = 0;
    std::uint64_t mask = 0;
    const double halfWindow = 0.5 * window;
    const double t0 = m_times[s];
    auto countLocks = [&](std::size_t j) {
      if (moments.lockMasks) {
        mask |= moments.masks[j];
        return;
      }
      for (std::size_t at = moments.lockStart[j]; at < moments.lockStart[j + 1]; ++at) {
        const std::size_t lock = moments.locks[at];
        if (m_lockStamp[lock] != m_stamp) {
          m_lockStamp[lock] = m_stamp;
          ++distinctLocks;
        }
      }
    };
    // The window's sums G[n][p] = Σ w·u^n·S_p and H[q][a] = Σ w·u^q·R_a; every element of the
    // normal equations is one of them: ((q, a), (r, b)) is G[q + r][a + b], rhs (q, a) is
    // H[q][a] (rows (q, a) = u^q · x^a).
    double g[5][2 * kMaxCoefficients - 1] = {};
    double h[3][kMaxCoefficients] = {};
    auto add = [&](std::size_t j, double timeWeight, double u) {
      if (j == excludedSpectrum || moments.lockStart[j] == moments.lockStart[j + 1]) return;
      countLocks(j);
      const double u2 = u * u;
      const double timePowers[5] = {timeWeight, timeWeight * u, timeWeight * u2,
                                    timeWeight * u2 * u, timeWeight * u2 * u2};
      const auto& sums = moments.sums[j];
      const auto& rhs = moments.rhs[j];
      for (std::size_t n = 0; n < 5; ++n) {
        for (std::size_t p = 0; p < 2 * kMaxCoefficients - 1; ++p)
          g[n][p] += timePowers[n] * sums[p];
      }
      for (std::size_t q = 0; q < 3; ++q) {
        for (std::size_t c = 0; c < kMaxCoefficients; ++c) h[q][c] += timePowers[q] * rhs[c];
      }
    };
    if (timeTerm) {
      const auto first =
          std::lower_bound(m_spectrumTimes.begin(), m_spectrumTimes.end(), t0 - halfWindow);
      const auto last = std::upper_bound(first, m_spectrumTimes.end(), t0 + halfWindow);
      for (auto it = first; it != last; ++it) {
        const double u = (*it - t0) / halfWindow;
        add(m_spectraByTime[static_cast<std::size_t>(it - m_spectrumTimes.begin())], Tricube(u), u);
      }
    } else {
      add(s, 1.0, 0.0);
    }
    if (moments.lockMasks) distinctLocks = PopCount(mask);
    if (distinctLocks < k) return false;
    for (std::size_t q = 0; q < timeTerms; ++q) {
      for (std::size_t a = 0; a < k; ++a) {
        const std::size_t row = q * k + a;
        equations.Rhs(row) = h[q][a];
        for (std::size_t col = 0; col <= row; ++col) {
          equations.At(row, col) = g[q + col / k][a + col % k];
        }
      }
    }
    double solution[kMaxParameters] = {};
    // The time term needs points at more than one time; without it the fit is the weighted
    // polynomial of the window alone (the leading block of the same equations).
    bool solved = false;
    for (std::size_t terms = timeTerms; terms >= 1 && !solved; --terms) {
      solved = equations.Solve(terms * k, solution);
    }
    if (!solved) return false;
    coefficients = InMass(solution, k, m_scaling);
    return true;
  }

  /// Spectra without a model of their own time take that of the nearest one in time that has
  /// one (the earlier on a tie).
  void TakeNearestModels(std::vector<SpectrumDrift>& spectra,
                         const std::vector<bool>& fitted) const {
    const std::size_t count = m_spectraByTime.size();
    std::vector<std::size_t> before(count, kNoSpectrum);
    std::size_t last = kNoSpectrum;
    for (std::size_t position = 0; position < count; ++position) {
      if (fitted[m_spectraByTime[position]]) last = m_spectraByTime[position];
      before[position] = last;
    }
    std::size_t next = kNoSpectrum;
    for (std::size_t position = count; position-- > 0;) {
      const std::size_t s = m_spectraByTime[position];
      if (fitted[s]) {
        next = s;
        continue;
      }
      const std::size_t earlier = before[position];
      std::size_t chosen = earlier;
      if (next != kNoSpectrum &&
          (earlier == kNoSpectrum || m_times[next] - m_times[s] < m_times[s] - m_times[earlier])) {
        chosen = next;
      }
      if (chosen == kNoSpectrum) continue;
      spectra[s].coefficients = spectra[chosen].coefficients;
      spectra[s].source = ModelSource::kNearestSpectrum;
    }
  }

  const std::vector<double>& m_times;
  const std::vector<LockPoint>& m_points;
  std::size_t m_minLocks;
  MassScaling m_scaling;
  std::size_t m_lockCount = 0;
  std::vector<std::size_t> m_byTime;  // point indices by time of their spectrum
  std::vector<std::vector<std::size_t>> m_bySpectrum;
  std::vector<std::size_t> m_spectraByTime;
  std::vector<double> m_spectrumTimes;  // the times of m_spectraByTime
  // Which lock masses a fit has met: m_lockStamp[lock] == m_stamp (one fitter, one thread).
  mutable std::vector<std::size_t> m_lockStamp;
  mutable std::size_t m_stamp = 0;
};

/// The scale 1.4826 · median |r| of the finite residuals, at least kMinimumScalePpm.
double RobustScale(const std::vector<double>& residuals) {
  std::vector<double> magnitudes;
  magnitudes.reserve(residuals.size());
  for (const double r : residuals) {
    if (std::isfinite(r)) magnitudes.push_back(std::fabs(r));
  }
  if (magnitudes.empty()) return kMinimumScalePpm;
  return std::max(kMinimumScalePpm,
                  kMadToStandardDeviation * ComputeRobustSpread(magnitudes).median);
}

/// Biweights of the residuals; a point without a residual keeps its weight.
void Reweight(const std::vector<double>& residuals, double scale, std::vector<double>& weights) {
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    if (std::isfinite(residuals[i])) weights[i] = Biweight(residuals[i], scale);
  }
}

}  // namespace

std::size_t CoefficientCount(PpmModel model) {
  switch (model) {
    case PpmModel::kConstant:
      return 1;
    case PpmModel::kLinear:
      return 2;
    case PpmModel::kQuadratic:
      break;
  }
  return 3;
}

const char* PpmModelName(PpmModel model) {
  switch (model) {
    case PpmModel::kConstant:
      return "constant";
    case PpmModel::kLinear:
      return "linear";
    case PpmModel::kQuadratic:
      break;
  }
  return "quadratic";
}

std::optional<PpmModel> ParsePpmModelName(std::string_view name) {
  for (const PpmModel model : {PpmModel::kConstant, PpmModel::kLinear, PpmModel::kQuadratic}) {
    if (name == PpmModelName(model)) return model;
  }
  return std::nullopt;
}

const char* ModelSourceName(ModelSource source) {
  switch (source) {
    case ModelSource::kOwn:
      return "own";
    case ModelSource::kNeighbourhood:
      return "neighbourhood";
    case ModelSource::kNearestSpectrum:
      return "nearest";
    case ModelSource::kNone:
      break;
  }
  return "none";
}

double EvaluatePpm(const PpmCoefficients& coefficients, double mz) {
  return coefficients[0] + mz * (coefficients[1] + mz * coefficients[2]);
}

namespace {

/// The penalized smoothing with its robust weights (FitDrift's first way); nothing where the
/// points do not determine it. `fit` holds the start's weights and scale.
std::optional<DriftFit> SmoothDrift(const DriftFitter& fitter, const std::vector<double>& times,
                                    const DriftFitSettings& settings, DriftFit fit) {
  const std::size_t k = CoefficientCount(settings.model);
  const PenalizedDrift smoother(times, fitter.PenalizedPoints(), k);
  PenaltyWeights lambdas =
      settings.penalty.value_or(smoother.ForCutoffPeriod(kProvisionalWindowSeconds));
  std::vector<double> residuals;
  auto iterate = [&](std::size_t iterations) {
    for (std::size_t iteration = 0; iteration < iterations; ++iteration) {
      const auto spectra = fitter.FitPenalized(smoother, fit.weights, kNoLock, lambdas, k);
      if (!spectra) return false;
      residuals = fitter.Residuals(*spectra);
      fit.scalePpm = RobustScale(residuals);
      Reweight(residuals, fit.scalePpm, fit.weights);
    }
    return true;
  };
  if (settings.chooseWindow) {
    if (!iterate(kRobustIterations)) return std::nullopt;
    lambdas = smoother.Choose(fit.weights, lambdas);
    if (!iterate(kRobustIterationsAfterChoice)) return std::nullopt;
  } else if (!iterate(kRobustIterations)) {
    return std::nullopt;
  }
  auto spectra = fitter.FitPenalized(smoother, fit.weights, kNoLock, lambdas, k);
  if (!spectra) return std::nullopt;
  fit.spectra = std::move(*spectra);
  fit.penalty = lambdas;
  for (std::size_t c = 0; c < 3; ++c) {
    fit.cutoffPeriodSeconds[c] = c < k ? smoother.CutoffPeriodSeconds(lambdas[c]) : 0.0;
  }
  fit.rtWindowSeconds = fit.cutoffPeriodSeconds[k > 1 ? 1 : 0];
  fit.offsetWindowSeconds = fit.cutoffPeriodSeconds[0];
  fit.offsetApart = k > 1;
  return fit;
}

}  // namespace

DriftFit FitDrift(const std::vector<double>& times, const std::vector<LockPoint>& points,
                  const DriftFitSettings& settings) {
  const DriftFitter fitter(times, points, settings.minLocks);
  DriftFit fit;
  fit.weights.assign(points.size(), 1.0);
  std::vector<double> residuals = fitter.StartResiduals();
  fit.scalePpm = RobustScale(residuals);
  Reweight(residuals, fit.scalePpm, fit.weights);
  if (settings.chooseWindow || settings.penalty) {
    if (std::optional<DriftFit> smoothed = SmoothDrift(fitter, times, settings, fit)) {
      return std::move(*smoothed);
    }
  }
  FitPlan plan = PlanOf(settings);
  auto iterate = [&](std::size_t iterations) {
    for (std::size_t iteration = 0; iteration < iterations; ++iteration) {
      residuals = fitter.Residuals(fitter.FitAll(fit.weights, kNoLock, plan));
      fit.scalePpm = RobustScale(residuals);
      Reweight(residuals, fit.scalePpm, fit.weights);
    }
  };
  if (settings.chooseWindow) {
    // The weights first, under one window in the middle of the choices; then the choices
    // under those weights, and the weights again under the windows chosen.
    plan.window = kProvisionalWindowSeconds;
    plan.separateOffset = false;
    iterate(kRobustIterations);
    auto choose = [&](FitPlan candidate, bool offsetWindow, double low, double high) {
      double best = std::numeric_limits<double>::infinity();
      double previous = best;
      std::size_t rises = 0;
      FitPlan chosen = candidate;
      for (const double window : kWindowChoicesSeconds) {
        if (window < low || window > high) continue;
        (offsetWindow ? candidate.offsetWindow : candidate.window) = window;
        const double error = fitter.CrossValidationError(fit.weights, candidate);
        fit.windowErrors.push_back(
            {candidate.window, candidate.separateOffset ? candidate.offsetWindow : candidate.window,
             error});
        if (error < best) {
          best = error;
          chosen = candidate;
        }
        // The error of a smoother against its window falls, then rises: two rises in a row
        // end the search (longer windows cost the most).
        rises = error > previous ? rises + 1 : 0;
        previous = error;
        if (rises == kRisesThatEndTheSearch) break;
      }
      return chosen;
    };
    constexpr double kAny = std::numeric_limits<double>::infinity();
    // One window for the whole polynomial; then, where the polynomial has an m/z dependence,
    // a longer one for it with the offset's window kept, then the offset's window again.
    plan = choose(plan, false, 0.0, kAny);
    if (plan.coefficients > 1) {
      plan.separateOffset = true;
      plan.offsetWindow = plan.window;
      plan = choose(plan, false, plan.window, kAny);
      plan = choose(plan, true, 0.0, plan.window);
    }
    iterate(kRobustIterationsAfterChoice);
  } else {
    iterate(kRobustIterations);
  }
  fit.rtWindowSeconds = plan.window;
  fit.offsetWindowSeconds = plan.separateOffset ? plan.offsetWindow : plan.window;
  fit.offsetApart = plan.separateOffset;
  fit.spectra = fitter.FitAll(fit.weights, kNoLock, plan);
  return fit;
}

std::vector<std::vector<SpectrumDrift>> FitDriftWithoutEachLock(
    const std::vector<double>& times, const std::vector<LockPoint>& points,
    const std::vector<double>& weights, const DriftFitSettings& settings,
    const std::vector<std::size_t>& leftOut) {
  const DriftFitter fitter(times, points, settings.minLocks);
  std::optional<PenalizedDrift> smoother;
  const std::size_t k = CoefficientCount(settings.model);
  if (settings.penalty && !settings.chooseWindow) {
    smoother.emplace(times, fitter.PenalizedPoints(), k);
  }
  std::vector<std::vector<SpectrumDrift>> fits;
  for (const std::size_t lock : leftOut) {
    std::optional<std::vector<SpectrumDrift>> spectra;
    if (smoother) spectra = fitter.FitPenalized(*smoother, weights, lock, *settings.penalty, k);
    fits.push_back(spectra ? std::move(*spectra) : fitter.FitAll(weights, lock, PlanOf(settings)));
  }
  return fits;
}

std::vector<SpectrumDrift> FitDriftWithoutLock(const std::vector<double>& times,
                                               const std::vector<LockPoint>& points,
                                               const std::vector<double>& weights,
                                               const DriftFitSettings& settings,
                                               std::size_t leftOut) {
  return std::move(FitDriftWithoutEachLock(times, points, weights, settings, {leftOut}).front());
}

}  // namespace Tavix::Host
