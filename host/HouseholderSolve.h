// The least-squares solution of a column-pivoting Householder QR, as the decomposition's own
// solve computes it, without the two temporaries of the right-hand side's length it allocates.
//
//   Eigen::ColPivHouseholderQR<Eigen::Ref<Eigen::MatrixXd>> qr(design);
//   Eigen::VectorXd x = SolveWithOneCopy(qr, times);   // the bits of qr.solve(times)
#pragma once

#include <Eigen/QR>
#include <type_traits>

namespace Tavix::Host {

/// qr.solve(rhs) for a vector `rhs`, with the same operations in the same order, so the same bits:
/// the right-hand side is copied once (as solve does), each reflector is applied with
/// applyHouseholderOnTheLeft's expressions, except that its last update, −τ·v·w, is formed element
/// by element instead of through a vector τ·v of the matrix's height (the same products, each
/// rounded alike); then the triangular solve and the column permutation of solve. For a design
/// matrix of a million rows that saves allocating, and faulting in, 8 MB per reflector.
template <class QR>
Eigen::VectorXd SolveWithOneCopy(const QR& qr, const Eigen::Ref<const Eigen::VectorXd>& rhs) {
  const Eigen::Index nonzeroPivots = qr.nonzeroPivots();
  Eigen::VectorXd solution(qr.cols());
  if (nonzeroPivots == 0) {
    solution.setZero();
    return solution;
  }
  const auto& factors = qr.matrixQR();
  using Factors = std::remove_cv_t<std::remove_reference_t<decltype(factors)>>;
  const Eigen::Index rows = factors.rows();
  Eigen::VectorXd c = rhs;
  // Qᵀ·c: the reflectors H(0), H(1), … in turn (the adjoint sequence runs forward).
  for (Eigen::Index k = 0; k < nonzeroPivots; ++k) {
    const Eigen::Index start = k + 1;
    const Eigen::Block<const Factors, Eigen::Dynamic, 1> essential(factors, start, k, rows - start,
                                                                   1);
    const double tau = qr.hCoeffs().coeff(k);
    Eigen::Block<Eigen::VectorXd> target = c.bottomRightCorner(rows - k, c.cols());
    if (target.rows() == 1) {
      target *= 1.0 - tau;
    } else if (tau != 0.0) {
      double workspace = 0.0;
      Eigen::Map<Eigen::Matrix<double, 1, Eigen::Dynamic>> tmp(&workspace, target.cols());
      Eigen::Block<Eigen::Block<Eigen::VectorXd>, Eigen::Dynamic, Eigen::Dynamic> bottom(
          target, 1, 0, target.rows() - 1, target.cols());
      tmp.noalias() = essential.adjoint() * bottom;
      tmp += target.row(0);
      target.row(0) -= tau * tmp;
      const double w = tmp(0);
      for (Eigen::Index i = 0; i < bottom.rows(); ++i) bottom(i, 0) -= w * (tau * essential(i));
    }
  }
  factors.topLeftCorner(nonzeroPivots, nonzeroPivots)
      .template triangularView<Eigen::Upper>()
      .solveInPlace(c.topRows(nonzeroPivots));
  for (Eigen::Index i = 0; i < nonzeroPivots; ++i) {
    solution.row(qr.colsPermutation().indices().coeff(i)) = c.row(i);
  }
  for (Eigen::Index i = nonzeroPivots; i < qr.cols(); ++i) {
    solution.row(qr.colsPermutation().indices().coeff(i)).setZero();
  }
  return solution;
}

}  // namespace Tavix::Host
