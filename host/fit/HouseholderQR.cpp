// A least-squares fit's column-pivoting Householder QR with the arithmetic of Eigen's.
#include "host/fit/HouseholderQR.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Tavix::Host {
namespace {

/// MatrixBase::applyHouseholderOnTheLeft(essential, tau, workspace) on `target`, with its
/// expressions, but for the last update: Eigen's `bottom -= tau * essential * tmp` evaluates
/// τ·essential into a temporary and subtracts tmp(j)·(τ·essential(i)) from each element; the
/// loop below subtracts the same products without the temporary.
template <class Target, class Essential>
void ApplyReflectorOnTheLeft(Target target, const Essential& essential, double tau,
                             double* workspace) {
  // The reflector is H = I - tau·v·vᵀ with v = (1, essential). With a single row v is just 1, so H
  // shrinks to the factor 1 - tau and there is no row below to update.
  if (target.rows() == 1) {
    target *= 1.0 - tau;
  } else if (tau != 0.0) {
    Eigen::Map<typename Eigen::internal::plain_row_type<typename Target::PlainObject>::type> tmp(
        workspace, target.cols());
    Eigen::Block<Target, Eigen::Dynamic, Eigen::Dynamic> bottom(target, 1, 0, target.rows() - 1,
                                                                target.cols());
    // `tmp` becomes vᵀ·target: the lower rows weighted by `essential`, plus row 0 for the implicit
    // leading 1. It must be complete before row 0 changes, since both updates use the old values.
    tmp.noalias() = essential.adjoint() * bottom;
    tmp += target.row(0);
    target.row(0) -= tau * tmp;
    for (Eigen::Index j = 0; j < bottom.cols(); ++j) {
      const double weight = tmp(j);
      for (Eigen::Index i = 0; i < bottom.rows(); ++i) {
        bottom(i, j) -= weight * (tau * essential(i));
      }
    }
  }
}

}  // namespace

// ColPivHouseholderQR::computeInPlace, statement for statement.
InPlaceHouseholderQR::InPlaceHouseholderQR(Eigen::Ref<Eigen::MatrixXd> matrix) : m_qr(matrix) {
  // m_qr refers to the caller's matrix, which is overwritten: R ends up on and above the diagonal,
  // the essential parts of the reflectors below it. solve() and rank() read it there, so that
  // storage must stay alive and unchanged as long as they are used.
  const Eigen::Index rows = m_qr.rows();
  const Eigen::Index cols = m_qr.cols();
  const Eigen::Index size = m_qr.diagonalSize();
  m_hCoeffs.resize(size);
  Eigen::VectorXd temp(cols);
  std::vector<Eigen::Index> transpositions(static_cast<std::size_t>(cols));
  Eigen::VectorXd colNormsUpdated(cols);
  Eigen::VectorXd colNormsDirect(cols);
  // Two norms are kept per column: the direct one is the last computed from the elements, the
  // updated one is scaled down cheaply after each step. Their quotient later tells how far the
  // estimate has moved from a real computation.
  for (Eigen::Index k = 0; k < cols; ++k) {
    colNormsDirect.coeffRef(k) = m_qr.col(k).norm();
    colNormsUpdated.coeffRef(k) = colNormsDirect.coeffRef(k);
  }
  const double epsilon = std::numeric_limits<double>::epsilon();
  const double largestNormTimesEpsilon = colNormsUpdated.maxCoeff() * epsilon;
  const double thresholdHelper =
      largestNormTimesEpsilon * largestNormTimesEpsilon / static_cast<double>(rows);
  const double normDowndateThreshold = std::sqrt(epsilon);
  m_nonzeroPivots = size;
  m_maxPivot = 0.0;
  for (Eigen::Index k = 0; k < size; ++k) {
    Eigen::Index biggest = 0;
    const double biggestNorm = colNormsUpdated.tail(cols - k).maxCoeff(&biggest);
    const double biggestSquaredNorm = biggestNorm * biggestNorm;
    biggest += k;
    // Only the first negligible pivot is recorded, as m_nonzeroPivots differs from `size` from
    // then on. The factorization still runs through all the remaining columns.
    if (m_nonzeroPivots == size &&
        biggestSquaredNorm < thresholdHelper * static_cast<double>(rows - k)) {
      m_nonzeroPivots = k;
    }
    transpositions[static_cast<std::size_t>(k)] = biggest;
    // Both norms have to move with their column, or later pivot choices would use the norms of
    // another column.
    if (k != biggest) {
      m_qr.col(k).swap(m_qr.col(biggest));
      std::swap(colNormsUpdated.coeffRef(k), colNormsUpdated.coeffRef(biggest));
      std::swap(colNormsDirect.coeffRef(k), colNormsDirect.coeffRef(biggest));
    }
    double beta = 0.0;
    // The reflector's tail is stored below the diagonal, but the new diagonal value comes back
    // separately in `beta` and has to be written by the next statement.
    m_qr.col(k).tail(rows - k).makeHouseholderInPlace(m_hCoeffs.coeffRef(k), beta);
    m_qr.coeffRef(k, k) = beta;
    if (std::abs(beta) > m_maxPivot) m_maxPivot = std::abs(beta);
    ApplyReflectorOnTheLeft(m_qr.bottomRightCorner(rows - k, cols - k - 1),
                            m_qr.col(k).tail(rows - k - 1), m_hCoeffs.coeffRef(k),
                            &temp.coeffRef(k + 1));
    for (Eigen::Index j = k + 1; j < cols; ++j) {
      // A column whose norm is already zero is skipped, which also avoids dividing by zero.
      if (colNormsUpdated.coeffRef(j) != 0.0) {
        double ratio = std::abs(m_qr.coeffRef(k, j)) / colNormsUpdated.coeffRef(j);
        // Removing row k from a column of norm 5 with the entry 3 there gives ratio 0.6, then 1.6
        // · 0.4 = 0.64, and the norm becomes 5 · sqrt(0.64) = 4. Rounding can push the quotient
        // above 1, hence the clamp to 0 before the square root.
        ratio = (1.0 + ratio) * (1.0 - ratio);
        ratio = ratio < 0.0 ? 0.0 : ratio;
        const double drift = colNormsUpdated.coeffRef(j) / colNormsDirect.coeffRef(j);
        const double weighted = ratio * (drift * drift);
        // When so little of the directly computed norm is left, cancellation has used up the
        // digits of the estimate, so the norm is computed afresh from the rows below k.
        if (weighted <= normDowndateThreshold) {
          colNormsDirect.coeffRef(j) = m_qr.col(j).tail(rows - k - 1).norm();
          colNormsUpdated.coeffRef(j) = colNormsDirect.coeffRef(j);
        } else {
          colNormsUpdated.coeffRef(j) *= std::sqrt(ratio);
        }
      }
    }
  }
  m_colsPermutation.setIdentity(static_cast<int>(cols));
  // The swaps must be applied in the order they were made. For three columns, swapping 0 with 2
  // and then 1 with 2 gives the indices 2, 0, 1: factored column 0 is original column 2.
  for (Eigen::Index k = 0; k < size; ++k) {
    m_colsPermutation.applyTranspositionOnTheRight(
        static_cast<int>(k), static_cast<int>(transpositions[static_cast<std::size_t>(k)]));
  }
}

double InPlaceHouseholderQR::Threshold() const {
  return m_usePrescribedThreshold
             ? m_threshold
             : std::numeric_limits<double>::epsilon() * static_cast<double>(m_qr.diagonalSize());
}

// The cut-off is relative to the largest pivot, and a pivot equal to it does not count. solve()
// uses m_nonzeroPivots instead, so a prescribed threshold changes the rank reported here but not
// the solution.
Eigen::Index InPlaceHouseholderQR::rank() const {
  const double premultipliedThreshold = std::abs(m_maxPivot) * Threshold();
  Eigen::Index result = 0;
  for (Eigen::Index i = 0; i < m_nonzeroPivots; ++i) {
    result += std::abs(m_qr.coeff(i, i)) > premultipliedThreshold ? 1 : 0;
  }
  return result;
}

// ColPivHouseholderQR::_solve_impl: Qᵀ·rhs (the reflectors H(0), H(1), … in turn), the
// triangular solve, the column permutation.
Eigen::VectorXd InPlaceHouseholderQR::solve(const Eigen::Ref<const Eigen::VectorXd>& rhs) const {
  Eigen::VectorXd solution(m_qr.cols());
  // Without a usable pivot there is no triangle to solve, and the zero vector is the answer.
  if (m_nonzeroPivots == 0) {
    solution.setZero();
    return solution;
  }
  const Eigen::Index rows = m_qr.rows();
  Eigen::VectorXd c = rhs;
  // The right-hand side has one column, so the reflector needs room for a single double.
  double workspace = 0.0;
  for (Eigen::Index k = 0; k < m_nonzeroPivots; ++k) {
    const Eigen::Block<const Eigen::Ref<Eigen::MatrixXd>, Eigen::Dynamic, 1> essential(
        m_qr, k + 1, k, rows - k - 1, 1);
    ApplyReflectorOnTheLeft(c.bottomRightCorner(rows - k, c.cols()), essential, m_hCoeffs.coeff(k),
                            &workspace);
  }
  m_qr.topLeftCorner(m_nonzeroPivots, m_nonzeroPivots)
      .triangularView<Eigen::Upper>()
      .solveInPlace(c.topRows(m_nonzeroPivots));
  // Row i of the triangular solution belongs to the original column that pivoting moved to place
  // i. Unknowns beyond the usable pivots are set to zero, so every element of `solution` gets
  // written.
  for (Eigen::Index i = 0; i < m_nonzeroPivots; ++i) {
    solution.row(m_colsPermutation.indices().coeff(i)) = c.row(i);
  }
  for (Eigen::Index i = m_nonzeroPivots; i < m_qr.cols(); ++i) {
    solution.row(m_colsPermutation.indices().coeff(i)).setZero();
  }
  return solution;
}

}  // namespace Tavix::Host
