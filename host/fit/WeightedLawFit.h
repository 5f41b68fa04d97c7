// The weighted least-squares fit of a time law, with the leverages and prediction variances of
// the same factorisation.
//
//   WeightedLawFit fit(TimeLawModel::kTOF2, raws, masses, PpmRowScales(model, start, masses));
//   if (fit.Determined()) {
//     fit.Constants();          // c1..c5
//     fit.Leverages();          // diagonal of the hat matrix, one per row
//     fit.PredictionLeverage(m, scale);  // x*ᵀ(XᵀX)⁻¹x* of a mass not in the fit
//   }
#pragma once

#include <cstddef>
#include <vector>

#include "host/fit/TimeLaw.h"

namespace Tavix::Host {

/// Minimises Σ (s_i · (t_i − law(m_i)))² over the constants: row i of the design (the terms
/// m_i^(j/2)) and its flight time are multiplied by s_i. With s_i = 1 it is the fit of FitTimeLaw
/// (the same column scaling, column-pivoting Householder QR and rank tolerance). The rows may be
/// as few as the constants (an exact fit).
class WeightedLawFit {
 public:
  WeightedLawFit(TimeLawModel model, const std::vector<double>& raws,
                 const std::vector<double>& masses, const std::vector<double>& rowScales);

  /// Whether the rows determine every constant (full numerical rank, finite constants).
  bool Determined() const { return m_determined; }
  /// The constants; empty when not Determined().
  const std::vector<double>& Constants() const { return m_constants; }
  /// h_i = x_iᵀ(XᵀX)⁻¹x_i of each row of the weighted design, from the fit's R factor: each lies
  /// in [0, 1] and they sum to the number of constants. Empty when not Determined().
  std::vector<double> Leverages() const;
  /// x*ᵀ(XᵀX)⁻¹x* for a row not in the fit: the terms of `mass` times `rowScale`. The variance of
  /// the fit's prediction there is this times the variance of a weighted residual.
  double PredictionLeverage(double mass, double rowScale) const;

 private:
  std::vector<double> ScaledRow(double mass, double rowScale) const;

  bool m_determined = false;
  std::vector<double> m_constants;
  std::vector<double> m_masses;
  std::vector<double> m_rowScales;
  std::vector<double> m_columnScales;
  std::vector<double> m_r;           // the upper triangular factor, k × k by rows, pivot order
  std::vector<std::size_t> m_pivot;  // column of the design at each place of R
};

/// Row scales that make a weighted time residual the ppm error of m/z it causes:
/// 1e6 / (m · dt/dm) under the law of `constants`, so that noise constant in ppm of m/z counts
/// alike at every mass. Where the law does not rise at a mass, 2e6 / t(m) (the slope of a pure
/// √m law) stands in.
std::vector<double> PpmRowScales(TimeLawModel model, const std::vector<double>& constants,
                                 const std::vector<double>& masses);

/// dt/dm of the law at `mass`, ns/Da.
double TimeLawSlope(TimeLawModel model, const std::vector<double>& constants, double mass);

}  // namespace Tavix::Host
