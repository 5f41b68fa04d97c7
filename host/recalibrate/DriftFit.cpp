// The robust fit of a run's drift over retention time.
#include "host/recalibrate/DriftFit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numeric>

#include "host/calibrate/RobustSpread.h"

namespace Tavix::Host {
namespace {

/// Coefficients of the largest local fit: a quadratic in m/z, each coefficient linear in time.
constexpr std::size_t kMaxParameters = 6;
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
  void Add(const double* row, double weight, double value) {
    for (std::size_t i = 0; i < m_size; ++i) {
      const double weighted = weight * row[i];
      for (std::size_t j = 0; j <= i; ++j) m_matrix[i][j] += weighted * row[j];
      m_rhs[i] += weighted * value;
    }
  }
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
  std::size_t m_size;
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

/// The fit's fixed inputs: the points in time order and per spectrum.
class DriftFitter {
 public:
  DriftFitter(const std::vector<double>& times, const std::vector<LockPoint>& points,
              const DriftFitSettings& settings)
      : m_times(times),
        m_points(points),
        m_settings(settings),
        m_scaling(ScalingOf(points)),
        m_coefficients(CoefficientCount(settings.model)) {
    m_byTime.resize(points.size());
    std::iota(m_byTime.begin(), m_byTime.end(), std::size_t{0});
    std::sort(m_byTime.begin(), m_byTime.end(), [this](std::size_t a, std::size_t b) {
      const double ta = m_times[m_points[a].spectrum];
      const double tb = m_times[m_points[b].spectrum];
      return ta < tb || (ta == tb && a < b);
    });
    m_sortedTimes.reserve(points.size());
    for (const std::size_t index : m_byTime) m_sortedTimes.push_back(m_times[points[index].spectrum]);
    m_bySpectrum.assign(times.size(), {});
    for (std::size_t i = 0; i < points.size(); ++i) m_bySpectrum[points[i].spectrum].push_back(i);
    for (const LockPoint& point : points) m_lockCount = std::max(m_lockCount, point.lock + 1);
    m_spectraByTime.resize(times.size());
    std::iota(m_spectraByTime.begin(), m_spectraByTime.end(), std::size_t{0});
    std::stable_sort(m_spectraByTime.begin(), m_spectraByTime.end(),
                     [this](std::size_t a, std::size_t b) { return m_times[a] < m_times[b]; });
  }

  /// Every spectrum's model under `weights`, lock mass `leftOut` (if any) given no weight.
  std::vector<SpectrumDrift> FitAll(const std::vector<double>& weights,
                                    std::size_t leftOut) const {
    std::vector<SpectrumDrift> spectra(m_times.size());
    std::vector<bool> fitted(m_times.size(), false);
    for (std::size_t s = 0; s < m_times.size(); ++s) {
      SpectrumDrift& drift = spectra[s];
      for (const std::size_t i : m_bySpectrum[s]) {
        if (m_points[i].lock == leftOut) continue;
        ++drift.locksFound;
        if (weights[i] > 0.0) ++drift.locksUsed;
      }
      const bool own = drift.locksUsed >= m_settings.minLocks;
      if (m_settings.rtWindowSeconds > 0.0 || own) {
        if (FitAt(s, weights, leftOut, drift.coefficients)) {
          drift.source = own ? ModelSource::kOwn : ModelSource::kNeighbourhood;
          fitted[s] = true;
        }
      }
    }
    TakeNearestModels(spectra, fitted);
    return spectra;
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
        for (std::size_t j = first; j < last; ++j) window.push_back(m_points[lockSeries[j]].errorPpm);
        const double median = ComputeRobustSpread(window).median;
        residuals[lockSeries[position]] = m_points[lockSeries[position]].errorPpm - median;
      }
    }
    return residuals;
  }

 private:
  /// The model of spectrum `s` from the points of its window; false when they cannot make one.
  bool FitAt(std::size_t s, const std::vector<double>& weights, std::size_t leftOut,
             PpmCoefficients& coefficients) const {
    const std::size_t k = m_coefficients;
    const bool timeTerm = m_settings.rtWindowSeconds > 0.0;
    NormalEquations equations(timeTerm ? 2 * k : k);
    std::vector<bool> lockSeen(m_lockCount, false);
    std::size_t distinctLocks = 0;
    const double halfWindow = 0.5 * m_settings.rtWindowSeconds;
    const double t0 = m_times[s];
    auto add = [&](std::size_t i, double timeWeight, double u) {
      const LockPoint& point = m_points[i];
      const double weight = timeWeight * weights[i];
      if (point.lock == leftOut || !(weight > 0.0)) return;
      if (!lockSeen[point.lock]) {
        lockSeen[point.lock] = true;
        ++distinctLocks;
      }
      double row[kMaxParameters];
      const double x = m_scaling.X(point.observedMz);
      double power = 1.0;
      for (std::size_t j = 0; j < k; ++j) {
        row[j] = power;
        if (timeTerm) row[k + j] = power * u;
        power *= x;
      }
      equations.Add(row, weight, point.errorPpm);
    };
    if (timeTerm) {
      const auto first = std::lower_bound(m_sortedTimes.begin(), m_sortedTimes.end(), t0 - halfWindow);
      const auto last = std::upper_bound(first, m_sortedTimes.end(), t0 + halfWindow);
      for (auto it = first; it != last; ++it) {
        const double u = (*it - t0) / halfWindow;
        add(m_byTime[static_cast<std::size_t>(it - m_sortedTimes.begin())], Tricube(u), u);
      }
    } else {
      for (const std::size_t i : m_bySpectrum[s]) add(i, 1.0, 0.0);
    }
    if (distinctLocks < k) return false;
    double solution[kMaxParameters] = {};
    // The time term needs points at more than one time; without it the fit is the weighted
    // polynomial of the window alone (the leading block of the same equations).
    if (!(timeTerm && equations.Solve(2 * k, solution)) && !equations.Solve(k, solution)) {
      return false;
    }
    coefficients = InMass(solution, k, m_scaling);
    return true;
  }

  /// Spectra without a model of their own time take that of the nearest one in time that has
  /// one (the earlier on a tie).
  void TakeNearestModels(std::vector<SpectrumDrift>& spectra, const std::vector<bool>& fitted) const {
    const std::size_t count = m_spectraByTime.size();
    constexpr std::size_t kNoSpectrum = std::numeric_limits<std::size_t>::max();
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
  DriftFitSettings m_settings;
  MassScaling m_scaling;
  std::size_t m_coefficients;
  std::size_t m_lockCount = 0;
  std::vector<std::size_t> m_byTime;       // point indices by time of their spectrum
  std::vector<double> m_sortedTimes;       // the times of m_byTime's points
  std::vector<std::vector<std::size_t>> m_bySpectrum;
  std::vector<std::size_t> m_spectraByTime;
};

constexpr std::size_t kNoLock = std::numeric_limits<std::size_t>::max();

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

DriftFit FitDrift(const std::vector<double>& times, const std::vector<LockPoint>& points,
                  const DriftFitSettings& settings) {
  const DriftFitter fitter(times, points, settings);
  DriftFit fit;
  fit.weights.assign(points.size(), 1.0);
  std::vector<double> residuals = fitter.StartResiduals();
  fit.scalePpm = RobustScale(residuals);
  Reweight(residuals, fit.scalePpm, fit.weights);
  for (std::size_t iteration = 0; iteration < kRobustIterations; ++iteration) {
    residuals = fitter.Residuals(fitter.FitAll(fit.weights, kNoLock));
    fit.scalePpm = RobustScale(residuals);
    Reweight(residuals, fit.scalePpm, fit.weights);
  }
  fit.spectra = fitter.FitAll(fit.weights, kNoLock);
  return fit;
}

std::vector<SpectrumDrift> FitDriftWithoutLock(const std::vector<double>& times,
                                               const std::vector<LockPoint>& points,
                                               const std::vector<double>& weights,
                                               const DriftFitSettings& settings,
                                               std::size_t leftOut) {
  const DriftFitter fitter(times, points, settings);
  return fitter.FitAll(weights, leftOut);
}

}  // namespace Tavix::Host
