// The drift as a smoothing of per-spectrum ppm polynomials over retention time: every MS1
// spectrum has its own coefficients b0, b1, b2 (of x, the scaled m/z), fitted to its lock masses
// by weighted least squares under a penalty on each coefficient's third differences in time
// (a Whittaker smoother of varying coefficients), the penalties' weights chosen by restricted
// maximum likelihood.
//
//   PenalizedDrift smoother(times, points);        // points' x scaled, errors in ppm
//   PenaltyWeights lambdas = smoother.Choose(weights, smoother.ForCutoffPeriod(240.0));
//   std::vector<PolynomialOfX> b;
//   smoother.Fit(weights, lambdas, b, nullptr);    // b[s][0] + b[s][1]·x + b[s][2]·x² at s
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace Tavix::Host {

/// Order of the differences in time that the penalty takes: a penalty on third differences
/// leaves a quadratic in time free and acts as a low-pass filter with a sharper edge than a
/// second-difference one (the cubic smoothing spline), so a cycle of the drift longer than its
/// cut-off passes nearly whole while the lock masses' noise above it is removed.
inline constexpr std::size_t kPenaltyOrder = 3;

/// One point of the smoothing: its spectrum, its scaled m/z and its error (ppm).
struct PenalizedPoint {
  std::size_t spectrum = 0;
  double x = 0.0;
  double value = 0.0;
};

/// A polynomial b0 + b1·x + b2·x² (unused orders 0).
using PolynomialOfX = std::array<double, 3>;
/// The penalty weight λ of each coefficient, relative to the coefficient's mean data weight per
/// spectrum: λ = 1 lets a coefficient vary between neighbouring spectra about as much as their
/// own lock masses say.
using PenaltyWeights = std::array<double, 3>;

class PenalizedDrift {
 public:
  /// `times` of the MS1 spectra (any order; equal times allowed), `coefficients` 1-3.
  PenalizedDrift(const std::vector<double>& times, std::vector<PenalizedPoint> points,
                 std::size_t coefficients);

  /// The penalized fit under robust `weights` (one per point) and `lambdas`; b per spectrum.
  /// False when the points do not determine it (too few distinct m/z or times). `criterion`,
  /// when given, receives the restricted likelihood criterion (smaller is better).
  bool Fit(const std::vector<double>& weights, const PenaltyWeights& lambdas,
           std::vector<PolynomialOfX>& b, double* criterion) const;
  /// The penalty weights from `start` by coordinate search over factors of two, minimising the
  /// restricted likelihood criterion; `start` itself where no fit can be made.
  PenaltyWeights Choose(const std::vector<double>& weights, const PenaltyWeights& start) const;
  /// Penalty weights under which every coefficient follows drift cycles longer than
  /// `periodSeconds` and smooths shorter ones away.
  PenaltyWeights ForCutoffPeriod(double periodSeconds) const;
  /// The period (s) at which the smoothing of a coefficient under `lambda` passes half of a
  /// cycle's amplitude: 2π·Δ·λ^(1/(2·order)), Δ the median spacing of the spectra in time.
  double CutoffPeriodSeconds(double lambda) const;

 private:
  /// The weighted sums of the used points the fit is made of, per spectrum in time order:
  /// Σ w·x^p (p < 5), Σ w·x^p·e (p < 3) and Σ w·e²; the search over penalty weights sums
  /// points once, not at every trial.
  struct Moments {
    std::vector<std::array<double, 9>> bySpectrum;
    std::array<double, 3> dataWeight{};  // Σ w·x^(2c) over all points
    std::size_t used = 0;
  };
  Moments MomentsOf(const std::vector<double>& weights) const;
  bool FitMoments(const Moments& moments, const PenaltyWeights& lambdas,
                  std::vector<double>& solution, double* criterion) const;

  std::size_t m_spectra;
  std::size_t m_coefficients;
  std::vector<std::size_t> m_rankOf;  // spectrum -> its place in time order
  std::vector<PenalizedPoint> m_points;
  double m_spacingSeconds = 1.0;
  /// Per difference row (spectra [row, row + order] in time order), its order + 1 weights.
  std::vector<std::array<double, kPenaltyOrder + 1>> m_differences;
};

}  // namespace Tavix::Host
