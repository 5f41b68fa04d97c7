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

/// The columns of a fit's design, each a fixed combination of the law's terms: column c at m is
/// Σ_j weights[c·k + j] · m^(j/2) (k = ConstantCount(model)), and the fitted law's constant j is
/// Σ_c a_c · weights[c·k + j] for the fitted coefficients a_c. The law's own terms fit every
/// constant freely (FreeConstants); a correction of a starting law fits only an offset and a
/// scale of its flight times (StartCorrection).
struct LawBasis {
  TimeLawModel model = TimeLawModel::kTOF2;
  std::size_t columns = 0;
  std::vector<double> weights;  // columns × ConstantCount(model), by columns
};

/// Every constant of `model` free: the identity basis.
LawBasis FreeConstants(TimeLawModel model);

/// t = a + b · t₀(m), t₀ the law of `start`: the way a drift moves a TOF whose law's shape holds
/// (a time offset, and a scale of every flight time: flight length, voltage, clock). Two columns:
/// the constant 1 and t₀ itself.
LawBasis StartCorrection(TimeLawModel model, const std::vector<double>& start);

/// Minimises Σ (s_i · (t_i − law(m_i)))² over the constants: row i of the design (the terms
/// m_i^(j/2)) and its flight time are multiplied by s_i. With s_i = 1 it is the fit of FitTimeLaw
/// (the same column scaling, column-pivoting Householder QR and rank tolerance). The rows may be
/// as few as the constants (an exact fit).
class WeightedLawFit {
 public:
  WeightedLawFit(TimeLawModel model, const std::vector<double>& raws,
                 const std::vector<double>& masses, const std::vector<double>& rowScales);
  /// The same fit over the columns of `basis`: its coefficients are turned into the law's
  /// constants, and the leverages are those of the basis's design.
  WeightedLawFit(const LawBasis& basis, const std::vector<double>& raws,
                 const std::vector<double>& masses, const std::vector<double>& rowScales);

  /// Whether the rows determine every constant (full numerical rank, finite constants).
  bool Determined() const { return m_determined; }
  /// The law's constants (ConstantCount of the model); empty when not Determined().
  const std::vector<double>& Constants() const { return m_constants; }
  /// h_i = x_iᵀ(XᵀX)⁻¹x_i of each row of the weighted design, from the fit's R factor: each lies
  /// in [0, 1] and they sum to the number of the basis's columns. Empty when not Determined().
  std::vector<double> Leverages() const;
  /// x*ᵀ(XᵀX)⁻¹x* for a row not in the fit: the terms of `mass` times `rowScale`. The variance of
  /// the fit's prediction there is this times the variance of a weighted residual.
  double PredictionLeverage(double mass, double rowScale) const;

 private:
  std::vector<double> ScaledRow(double mass, double rowScale) const;
  /// Column `column` of the basis at `mass` (unscaled).
  double BasisTerm(std::size_t column, double mass) const;

  LawBasis m_basis;
  bool m_free = true;  // the basis is FreeConstants: its columns are the law's terms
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
