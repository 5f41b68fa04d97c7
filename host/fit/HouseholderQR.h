// A least-squares fit's column-pivoting Householder QR, decomposed in place and solved with the
// arithmetic of Eigen's ColPivHouseholderQR, without the temporaries of the matrix's height that
// Eigen allocates for every reflector.
//
//   InPlaceHouseholderQR qr(design);          // design: Eigen::MatrixXd, overwritten
//   qr.setThreshold(1e-12);
//   if (qr.rank() < design.cols()) ...;
//   Eigen::VectorXd x = qr.solve(times);      // the bits of ColPivHouseholderQR's solve
#pragma once

#include <Eigen/QR>
#include <vector>

namespace Tavix::Host {

/// ColPivHouseholderQR's decomposition and solve, step for step: the same column norms, pivots,
/// reflectors, norm downdates, rank and triangular solve, so the same bits. One thing differs:
/// where Eigen applies a reflector H = I − τ·v·vᵀ to the columns right of it, it forms the vector
/// τ·v (the matrix's height) once and then subtracts its products with each column's weight; here
/// each element's product τ·v(i) is formed where it is used (the same products, each rounded
/// alike). For a million rows that saves allocating, and faulting in, 8 MB per reflector.
class InPlaceHouseholderQR {
 public:
  /// Decomposes `matrix` in place: it holds R above its diagonal and the reflectors below.
  explicit InPlaceHouseholderQR(Eigen::Ref<Eigen::MatrixXd> matrix);

  /// The threshold of rank(), relative to the largest pivot (ColPivHouseholderQR::setThreshold).
  void setThreshold(double threshold) {
    m_threshold = threshold;
    m_usePrescribedThreshold = true;
  }
  /// The pivots above the threshold times the largest pivot.
  Eigen::Index rank() const;
  /// The least-squares solution of matrix · x = rhs.
  Eigen::VectorXd solve(const Eigen::Ref<const Eigen::VectorXd>& rhs) const;

  const Eigen::Ref<Eigen::MatrixXd>& matrixQR() const { return m_qr; }
  const Eigen::VectorXd& hCoeffs() const { return m_hCoeffs; }
  const Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int>& colsPermutation() const {
    return m_colsPermutation;
  }
  Eigen::Index nonzeroPivots() const { return m_nonzeroPivots; }

 private:
  double Threshold() const;

  Eigen::Ref<Eigen::MatrixXd> m_qr;
  Eigen::VectorXd m_hCoeffs;
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> m_colsPermutation;
  Eigen::Index m_nonzeroPivots = 0;
  double m_maxPivot = 0.0;
  double m_threshold = 0.0;
  bool m_usePrescribedThreshold = false;
};

}  // namespace Tavix::Host
