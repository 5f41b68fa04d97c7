// The leverage of each calibration point in the least-squares fit of a time law.
#include "host/fit/Leverage.h"

#include <Eigen/QR>
#include <cassert>

namespace Tavix::Host {

std::vector<double> FitLeverages(TimeLawModel model, const std::vector<CalibrationPoint>& points) {
  const auto rows = static_cast<Eigen::Index>(points.size());
  const auto columns = static_cast<Eigen::Index>(ConstantCount(model));
  assert(rows >= columns && "leverages need at least as many points as constants");
  Eigen::MatrixXd design(rows, columns);
  for (Eigen::Index i = 0; i < rows; ++i) {
    for (Eigen::Index j = 0; j < columns; ++j) {
      design(i, j) =
          LawTerm(static_cast<std::size_t>(j), points[static_cast<std::size_t>(i)].referenceMass);
    }
  }
  // The hat matrix does not change with the column scale; scaling keeps the factorisation
  // accurate when the terms differ by many orders of magnitude.
  for (Eigen::Index j = 0; j < columns; ++j) {
    const double norm = design.col(j).norm();
    if (norm > 0.0) design.col(j) /= norm;
  }
  const Eigen::HouseholderQR<Eigen::MatrixXd> qr(design);
  const Eigen::MatrixXd thinQ = qr.householderQ() * Eigen::MatrixXd::Identity(rows, columns);
  std::vector<double> leverages(points.size());
  for (Eigen::Index i = 0; i < rows; ++i) {
    leverages[static_cast<std::size_t>(i)] = thinQ.row(i).squaredNorm();
  }
  return leverages;
}

}  // namespace Tavix::Host
