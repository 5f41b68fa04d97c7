// The weighted least-squares fit of a time law.
#include "host/fit/WeightedLawFit.h"

#include <cassert>
#include <cmath>

#include <Eigen/Core>

#include "host/fit/HouseholderQR.h"

namespace Tavix::Host {
namespace {

/// The rank tolerance of FitTimeLaw, for the same reason: below it the unit-norm system's
/// condition number exceeds 1e12 and the constants keep too few digits to mean anything.
constexpr double kRankTolerance = 1e-12;
constexpr double kPpmScale = 1e6;
/// t ≈ c2·√m gives m · dt/dm = t / 2.
constexpr double kRootLawSlopeFactor = 2.0;

}  // namespace

// Weights are stored row by row, weights[c * k + j] being the share of law term j in basis column
// c. The identity therefore makes each column one term, and the fitted coefficients are the law's
// constants themselves.
LawBasis FreeConstants(TimeLawModel model) {
  LawBasis basis;
  basis.model = model;
  const std::size_t k = ConstantCount(model);
  basis.columns = k;
  basis.weights.assign(k * k, 0.0);
  for (std::size_t j = 0; j < k; ++j) basis.weights[j * k + j] = 1.0;
  return basis;
}

// The first column is the constant term and the second the whole start law, so the fit has the
// form t = a + b · start(m). With start {100, 1500, 0.02}, a = 5 and b = 1.001 the constants
// become {105.1, 1501.5, 0.02002}.
LawBasis StartCorrection(TimeLawModel model, const std::vector<double>& start) {
  LawBasis basis;
  basis.model = model;
  const std::size_t k = ConstantCount(model);
  assert(start.size() == k && k > 0);
  basis.columns = 2;
  basis.weights.assign(2 * k, 0.0);
  basis.weights[0] = 1.0;
  for (std::size_t j = 0; j < k; ++j) basis.weights[k + j] = start[j];
  return basis;
}

WeightedLawFit::WeightedLawFit(TimeLawModel model, const std::vector<double>& raws,
                               const std::vector<double>& masses,
                               const std::vector<double>& rowScales)
    : WeightedLawFit(FreeConstants(model), raws, masses, rowScales) {}

double WeightedLawFit::BasisTerm(std::size_t column, double mass) const {
  if (m_free) return LawTerm(column, mass);
  const std::size_t k = ConstantCount(m_basis.model);
  double term = 0.0;
  for (std::size_t j = 0; j < k; ++j) {
    const double weight = m_basis.weights[column * k + j];
    // Skipping a zero weight also keeps a term that overflowed to infinity from turning the sum
    // into NaN, as 0 · inf would.
    if (weight != 0.0) term += weight * LawTerm(j, mass);
  }
  return term;
}

WeightedLawFit::WeightedLawFit(const LawBasis& basis, const std::vector<double>& raws,
                               const std::vector<double>& masses,
                               const std::vector<double>& rowScales)
    : m_basis(basis), m_masses(masses), m_rowScales(rowScales) {
  assert(raws.size() == masses.size() && rowScales.size() == masses.size());
  const std::size_t k = ConstantCount(basis.model);
  // Set before the design is built, because BasisTerm reads it. The weights are compared exactly:
  // a basis with k columns but other weights still takes the general path.
  m_free = basis.columns == k && basis.weights == FreeConstants(basis.model).weights;
  const auto rows = static_cast<Eigen::Index>(raws.size());
  const auto columns = static_cast<Eigen::Index>(basis.columns);
  if (rows < columns) return;
  Eigen::MatrixXd design(rows, columns);
  for (Eigen::Index c = 0; c < columns; ++c) {
    if (m_free) {
      LawTermColumn(static_cast<std::size_t>(c), masses, design.col(c).data());
      continue;
    }
    for (Eigen::Index i = 0; i < rows; ++i) {
      design(i, c) = BasisTerm(static_cast<std::size_t>(c), masses[static_cast<std::size_t>(i)]);
    }
  }
  Eigen::VectorXd times(rows);
  // Scaling both sides of a row minimises the sum of (scale · (t - law(m)))², so a row scale of 2
  // counts like four equal points. It must precede the column norms, which are those of the
  // weighted columns.
  for (Eigen::Index i = 0; i < rows; ++i) {
    const double scale = rowScales[static_cast<std::size_t>(i)];
    design.row(i) *= scale;
    times(i) = raws[static_cast<std::size_t>(i)] * scale;
  }
  m_columnScales.resize(static_cast<std::size_t>(columns));
  for (Eigen::Index j = 0; j < columns; ++j) {
    const double norm = design.col(j).norm();
    if (!std::isfinite(norm) || !(norm > 0.0)) return;
    design.col(j) /= norm;
    m_columnScales[static_cast<std::size_t>(j)] = norm;
  }
  // The decomposition overwrites design, so from here on design holds R and the reflectors, no
  // longer the terms.
  InPlaceHouseholderQR qr(design);
  qr.setThreshold(kRankTolerance);
  if (qr.rank() < columns) return;
  const Eigen::VectorXd solution = qr.solve(times);
  m_constants.assign(k, 0.0);
  for (Eigen::Index c = 0; c < columns; ++c) {
    // The solver saw each column divided by its norm, so its solution is the coefficient times
    // that norm.
    const double coefficient = solution(c) / m_columnScales[static_cast<std::size_t>(c)];
    if (!std::isfinite(coefficient)) {
      m_constants.clear();
      return;
    }
    if (m_free) {
      m_constants[static_cast<std::size_t>(c)] = coefficient;
      continue;
    }
    // Expands the basis coefficients into constants of the law; several columns may add to the
    // same constant.
    for (std::size_t j = 0; j < k; ++j) {
      m_constants[j] += coefficient * basis.weights[static_cast<std::size_t>(c) * k + j];
    }
  }
  // Finite coefficients can still overflow when multiplied by the weights or summed.
  for (const double constant : m_constants) {
    if (!std::isfinite(constant)) {
      m_constants.clear();
      return;
    }
  }
  const auto places = static_cast<std::size_t>(columns);
  // Only the upper triangle is copied, since the decomposition keeps its reflectors below the
  // diagonal. The copy is needed because design ends with the constructor.
  m_r.assign(places * places, 0.0);
  for (std::size_t i = 0; i < places; ++i) {
    for (std::size_t j = i; j < places; ++j) {
      m_r[i * places + j] =
          qr.matrixQR()(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
    }
  }
  for (Eigen::Index p = 0; p < columns; ++p) {
    m_pivot.push_back(static_cast<std::size_t>(qr.colsPermutation().indices()(p)));
  }
  m_determined = true;
}

// Repeats the scaling of the design's rows, row scale first and then column norm; otherwise the
// row would not match the stored R.
std::vector<double> WeightedLawFit::ScaledRow(double mass, double rowScale) const {
  // In the order of R's columns: place p holds design column m_pivot[p].
  std::vector<double> row(m_pivot.size());
  for (std::size_t p = 0; p < m_pivot.size(); ++p) {
    const std::size_t j = m_pivot[p];
    row[p] = BasisTerm(j, mass) * rowScale / m_columnScales[j];
  }
  return row;
}

// The flight times play no part, so the mass need not be one of the fitted points; for a mass
// outside them the result can exceed 1.
double WeightedLawFit::PredictionLeverage(double mass, double rowScale) const {
  if (!m_determined) return std::nan("");
  // x (XᵀX)⁻¹ xᵀ = |z|² with Rᵀ z = xᵀ (X P = Q R), by forward substitution.
  const std::size_t k = m_pivot.size();
  std::vector<double> z = ScaledRow(mass, rowScale);
  double squares = 0.0;
  for (std::size_t i = 0; i < k; ++i) {
    // R is stored by rows, so m_r[j * k + i] is element (i, j) of Rᵀ. With R = [1 0.6; 0 0.8] and
    // x = (0.6, 1), z = (0.6, 0.8) and the leverage is 1.
    for (std::size_t j = 0; j < i; ++j) z[i] -= m_r[j * k + i] * z[j];
    // The rank test in the constructor keeps this diagonal from being zero.
    z[i] /= m_r[i * k + i];
    squares += z[i] * z[i];
  }
  return squares;
}

// An undetermined fit gives an empty vector here, where PredictionLeverage gives NaN.
std::vector<double> WeightedLawFit::Leverages() const {
  std::vector<double> leverages;
  if (!m_determined) return leverages;
  leverages.reserve(m_masses.size());
  for (std::size_t i = 0; i < m_masses.size(); ++i) {
    leverages.push_back(PredictionLeverage(m_masses[i], m_rowScales[i]));
  }
  return leverages;
}

double TimeLawSlope(TimeLawModel model, const std::vector<double>& constants, double mass) {
  // d/dm of c_j · m^((j-1)/2) is c_j · (j-1)/2 · m^((j-3)/2).
  double slope = 0.0;
  const double root = std::sqrt(mass);
  // Starts at 1 because the constant term has no slope. For {100, 1500, 0} at mass 400 the sum is
  // 1500 · 0.5 · 20 / 400 = 37.5 ns/Da.
  for (std::size_t j = 1; j < ConstantCount(model) && j < constants.size(); ++j) {
    const double exponent = static_cast<double>(j) / 2.0;
    slope += constants[j] * exponent * LawTermOfRoot(j, mass, root) / mass;
  }
  return slope;
}

std::vector<double> PpmRowScales(TimeLawModel model, const std::vector<double>& constants,
                                 const std::vector<double>& masses) {
  std::vector<double> scales;
  scales.reserve(masses.size());
  for (const double mass : masses) {
    const double slope = TimeLawSlope(model, constants, mass);
    // A time error dt is a mass error dt / slope, hence 1e6 · dt / (m · slope) in ppm. Mass 400
    // with slope 37.5 gives about 66.7 ppm per ns.
    double scale = kPpmScale / (mass * slope);
    // Written as a negated test so that a NaN slope, as at mass 0, also falls back. The
    // square-root approximation needs only the flight time: 2e6 / 30100 is about 66.4 in the same
    // example.
    if (!(slope > 0.0) || !std::isfinite(scale)) {
      scale = kRootLawSlopeFactor * kPpmScale / EvaluateTimeLaw(model, constants, mass);
    }
    // A zero or negative flight time leaves no usable scale either, so the row keeps its plain
    // time residual.
    if (!std::isfinite(scale) || !(scale > 0.0)) scale = 1.0;
    scales.push_back(scale);
  }
  return scales;
}

}  // namespace Tavix::Host
