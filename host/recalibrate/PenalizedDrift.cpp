// The drift as a penalized smoothing of per-spectrum ppm polynomials over retention time.
#include "host/recalibrate/PenalizedDrift.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Tavix::Host {
namespace {

constexpr double kPi = 3.14159265358979323846;
/// Times closer than this fraction of the median spacing are moved apart by it, so that the
/// differences in time stay defined (and the penalty's rows within a hundred times their usual
/// size) for spectra recorded at one time; the drift does not change within a tenth of the
/// time between two spectra.
constexpr double kSmallestGapInSpacings = 0.1;
/// The range the penalty weights are searched in: from letting a coefficient follow its own
/// spectrum's lock masses to a cut-off period of 290 spacings (2π·1e10^(1/6)), a local
/// quadratic over half a run of several hundred spectra. Beyond it the normal equations'
/// condition (λ against one spectrum's data weight) would cost more digits than the
/// few thousandths of a ppm a still smoother fit could gain.
constexpr double kSmallestLambda = 1.0;
constexpr double kLargestLambda = 1e10;
/// The steps of the coordinate search's rounds, coarse to fine: a coefficient's weight may
/// move by ten orders of magnitude from the start, and the criterion is smooth in log λ.
constexpr double kSearchSteps[] = {16.0, 4.0, 2.0, 2.0};

/// A symmetric banded matrix, its lower band stored by rows: row i holds columns i - bandwidth
/// to i in that order (slots before column 0 unused), so that the factor's and the solves'
/// inner loops run over consecutive elements.
class BandMatrix {
 public:
  BandMatrix(std::size_t size, std::size_t bandwidth)
      : m_size(size), m_bandwidth(bandwidth), m_values(size * (bandwidth + 1), 0.0) {}
  /// Element (i, c), i - bandwidth <= c <= i.
  double& At(std::size_t i, std::size_t c) { return Row(i)[c + m_bandwidth - i]; }
  double At(std::size_t i, std::size_t c) const { return Row(i)[c + m_bandwidth - i]; }

  /// In place into its Cholesky factor L (A = L·Lᵀ); false where a pivot is not positive
  /// enough (the points do not determine the solution).
  bool Factor() {
    double largest = 0.0;
    for (std::size_t i = 0; i < m_size; ++i) largest = std::max(largest, At(i, i));
    const double smallestPivot = kPivotTolerance * largest;
    m_inverseDiagonal.assign(m_size, 0.0);
    for (std::size_t i = 0; i < m_size; ++i) {
      const std::size_t first = i >= m_bandwidth ? i - m_bandwidth : 0;
      double* rowI = Row(i) + m_bandwidth - i;  // rowI[c] is element (i, c)
      for (std::size_t j = first; j <= i; ++j) {
        const double* rowJ = Row(j) + m_bandwidth - j;
        double sum = rowI[j];
        for (std::size_t k = first; k < j; ++k) sum -= rowI[k] * rowJ[k];
        if (j < i) {
          rowI[j] = sum * m_inverseDiagonal[j];
        } else {
          if (!(sum > smallestPivot)) return false;
          rowI[i] = std::sqrt(sum);
          m_inverseDiagonal[i] = 1.0 / rowI[i];
        }
      }
    }
    return true;
  }
  /// Solves L·Lᵀ·x = b in place, after Factor.
  void Solve(std::vector<double>& b) const {
    for (std::size_t i = 0; i < m_size; ++i) {
      const double* rowI = Row(i) + m_bandwidth - i;
      double sum = b[i];
      for (std::size_t k = i >= m_bandwidth ? i - m_bandwidth : 0; k < i; ++k) {
        sum -= rowI[k] * b[k];
      }
      b[i] = sum * m_inverseDiagonal[i];
    }
    for (std::size_t i = m_size; i-- > 0;) {
      b[i] *= m_inverseDiagonal[i];
      const double* rowI = Row(i) + m_bandwidth - i;
      for (std::size_t k = i >= m_bandwidth ? i - m_bandwidth : 0; k < i; ++k) {
        b[k] -= rowI[k] * b[i];
      }
    }
  }
  /// log det A, after Factor.
  double LogDeterminant() const {
    double sum = 0.0;
    for (std::size_t i = 0; i < m_size; ++i) sum += 2.0 * std::log(At(i, i));
    return sum;
  }

 private:
  /// A pivot below this fraction of the largest diagonal element: the parameter is not
  /// determined (a spectrum's coefficients fixed by neither its own points nor the penalty).
  static constexpr double kPivotTolerance = 1e-14;
  double* Row(std::size_t i) { return m_values.data() + i * (m_bandwidth + 1); }
  const double* Row(std::size_t i) const { return m_values.data() + i * (m_bandwidth + 1); }
  std::size_t m_size;
  std::size_t m_bandwidth;
  std::vector<double> m_values;
  std::vector<double> m_inverseDiagonal;  // 1 / L(i, i), after Factor: products, not divisions
};

}  // namespace

PenalizedDrift::PenalizedDrift(const std::vector<double>& times, std::vector<PenalizedPoint> points,
                               std::size_t coefficients)
    : m_spectra(times.size()),
      m_coefficients(std::clamp<std::size_t>(coefficients, 1, 3)),
      m_points(std::move(points)) {
  std::vector<std::size_t> byTime(m_spectra);
  std::iota(byTime.begin(), byTime.end(), std::size_t{0});
  std::stable_sort(byTime.begin(), byTime.end(),
                   [&times](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  m_rankOf.assign(m_spectra, 0);
  for (std::size_t rank = 0; rank < m_spectra; ++rank) m_rankOf[byTime[rank]] = rank;
  std::vector<double> gaps;
  for (std::size_t rank = 1; rank < m_spectra; ++rank) {
    gaps.push_back(times[byTime[rank]] - times[byTime[rank - 1]]);
  }
  if (!gaps.empty()) {
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                     gaps.end());
    if (gaps[gaps.size() / 2] > 0.0) m_spacingSeconds = gaps[gaps.size() / 2];
  }
  // Times in spacings, ties moved apart.
  std::vector<double> u(m_spectra, 0.0);
  for (std::size_t rank = 0; rank < m_spectra; ++rank) {
    u[rank] = times[byTime[rank]] / m_spacingSeconds;
    if (rank > 0) u[rank] = std::max(u[rank], u[rank - 1] + kSmallestGapInSpacings);
  }
  // Each row: order! times the divided difference of spectra [row, row + order], weighted by
  // the square root of its mean spacing, so that the penalty sums (d^order b / du^order)² du as
  // an integral would (with evenly spaced spectra: the plain order-th difference).
  double factorial = 1.0;
  for (std::size_t q = 2; q <= kPenaltyOrder; ++q) factorial *= static_cast<double>(q);
  for (std::size_t row = 0; row + kPenaltyOrder < m_spectra; ++row) {
    std::array<double, kPenaltyOrder + 1> weights{};
    const double span = (u[row + kPenaltyOrder] - u[row]) / static_cast<double>(kPenaltyOrder);
    for (std::size_t j = 0; j <= kPenaltyOrder; ++j) {
      double product = 1.0;
      for (std::size_t m = 0; m <= kPenaltyOrder; ++m) {
        if (m != j) product *= u[row + j] - u[row + m];
      }
      weights[j] = factorial / product * std::sqrt(span);
    }
    m_differences.push_back(weights);
  }
}

PenalizedDrift::Moments PenalizedDrift::MomentsOf(const std::vector<double>& weights) const {
  Moments moments;
  moments.bySpectrum.assign(m_spectra, {});
  for (std::size_t i = 0; i < m_points.size(); ++i) {
    const double w = weights[i];
    if (!(w > 0.0)) continue;
    ++moments.used;
    const PenalizedPoint& point = m_points[i];
    auto& sums = moments.bySpectrum[m_rankOf[point.spectrum]];
    const double x = point.x;
    const double powers[5] = {w, w * x, w * x * x, w * x * x * x, w * x * x * x * x};
    for (std::size_t p = 0; p < 5; ++p) sums[p] += powers[p];
    for (std::size_t p = 0; p < 3; ++p) sums[5 + p] += powers[p] * point.value;
    sums[8] += w * point.value * point.value;
    for (std::size_t c = 0; c < 3; ++c) moments.dataWeight[c] += powers[2 * c];
  }
  return moments;
}

bool PenalizedDrift::FitMoments(const Moments& moments, const PenaltyWeights& lambdas,
                                std::vector<double>& solution, double* criterion) const {
  const std::size_t k = m_coefficients;
  if (m_spectra <= kPenaltyOrder) return false;
  const double freeParameters = static_cast<double>(kPenaltyOrder * k);
  if (!(static_cast<double>(moments.used) > freeParameters)) return false;
  const std::size_t size = m_spectra * k;
  BandMatrix matrix(size, kPenaltyOrder * k + k - 1);
  solution.assign(size, 0.0);
  for (std::size_t rank = 0; rank < m_spectra; ++rank) {
    const auto& sums = moments.bySpectrum[rank];
    const std::size_t base = rank * k;
    for (std::size_t a = 0; a < k; ++a) {
      solution[base + a] = sums[5 + a];
      for (std::size_t c = 0; c <= a; ++c) matrix.At(base + a, base + c) = sums[a + c];
    }
  }
  std::array<double, 3> penalty{};
  for (std::size_t c = 0; c < k; ++c) {
    penalty[c] = lambdas[c] * moments.dataWeight[c] / static_cast<double>(m_spectra);
    if (!(penalty[c] > 0.0)) return false;
  }
  for (std::size_t row = 0; row < m_differences.size(); ++row) {
    const auto& d = m_differences[row];
    for (std::size_t c = 0; c < k; ++c) {
      for (std::size_t p = 0; p <= kPenaltyOrder; ++p) {
        for (std::size_t q = 0; q <= p; ++q) {
          matrix.At((row + p) * k + c, (row + q) * k + c) += penalty[c] * d[p] * d[q];
        }
      }
    }
  }
  if (!matrix.Factor()) return false;
  matrix.Solve(solution);
  if (!criterion) return true;
  // Restricted likelihood of the penalized fit as a mixed model (Wood 2011): with σ² estimated
  // as (RSS + bᵀPb) / (n - M0), M0 the penalty's null space, minus twice its log is, up to a
  // constant, (n - M0)·log σ² + log det(XᵀWX + P) - log det₊(P). The RSS of a spectrum from its
  // sums: Σw·e² - 2·bᵀR + bᵀSb.
  double residualSum = 0.0;
  for (std::size_t rank = 0; rank < m_spectra; ++rank) {
    const auto& sums = moments.bySpectrum[rank];
    const double* b = &solution[rank * k];
    double sum = sums[8];
    for (std::size_t a = 0; a < k; ++a) {
      sum -= 2.0 * b[a] * sums[5 + a];
      for (std::size_t c = 0; c < k; ++c) sum += b[a] * b[c] * sums[a + c];
    }
    residualSum += sum;
  }
  double penaltySum = 0.0;
  for (std::size_t row = 0; row < m_differences.size(); ++row) {
    for (std::size_t c = 0; c < k; ++c) {
      double difference = 0.0;
      for (std::size_t p = 0; p <= kPenaltyOrder; ++p) {
        difference += m_differences[row][p] * solution[(row + p) * k + c];
      }
      penaltySum += penalty[c] * difference * difference;
    }
  }
  const double degrees = static_cast<double>(moments.used) - freeParameters;
  const double variance = (residualSum + penaltySum) / degrees;
  if (!(variance > 0.0)) return false;
  double logPenalty = 0.0;
  for (std::size_t c = 0; c < k; ++c) {
    logPenalty += static_cast<double>(m_differences.size()) * std::log(penalty[c]);
  }
  *criterion = degrees * std::log(variance) + matrix.LogDeterminant() - logPenalty;
  return true;
}

bool PenalizedDrift::Fit(const std::vector<double>& weights, const PenaltyWeights& lambdas,
                         std::vector<PolynomialOfX>& b, double* criterion) const {
  std::vector<double> solution;
  if (!FitMoments(MomentsOf(weights), lambdas, solution, criterion)) return false;
  b.assign(m_spectra, PolynomialOfX{});
  for (std::size_t s = 0; s < m_spectra; ++s) {
    for (std::size_t c = 0; c < m_coefficients; ++c) {
      b[s][c] = solution[m_rankOf[s] * m_coefficients + c];
    }
  }
  return true;
}

PenaltyWeights PenalizedDrift::Choose(const std::vector<double>& weights,
                                      const PenaltyWeights& start) const {
  PenaltyWeights best = start;
  const Moments moments = MomentsOf(weights);
  std::vector<double> solution;
  double bestCriterion = 0.0;
  if (!FitMoments(moments, best, solution, &bestCriterion)) return start;
  for (const double step : kSearchSteps) {
    for (std::size_t c = 0; c < m_coefficients; ++c) {
      for (const double factor : {step, 1.0 / step}) {
        for (;;) {
          PenaltyWeights trial = best;
          trial[c] *= factor;
          double criterion = 0.0;
          if (trial[c] < kSmallestLambda || trial[c] > kLargestLambda ||
              !FitMoments(moments, trial, solution, &criterion) || !(criterion < bestCriterion)) {
            break;
          }
          best = trial;
          bestCriterion = criterion;
        }
      }
    }
  }
  return best;
}

PenaltyWeights PenalizedDrift::ForCutoffPeriod(double periodSeconds) const {
  const double spacings = periodSeconds / (2.0 * kPi * m_spacingSeconds);
  const double lambda = std::clamp(std::pow(spacings, 2.0 * static_cast<double>(kPenaltyOrder)),
                                   kSmallestLambda, kLargestLambda);
  return {lambda, lambda, lambda};
}

double PenalizedDrift::CutoffPeriodSeconds(double lambda) const {
  return 2.0 * kPi * m_spacingSeconds *
         std::pow(lambda, 1.0 / (2.0 * static_cast<double>(kPenaltyOrder)));
}

}  // namespace Tavix::Host
