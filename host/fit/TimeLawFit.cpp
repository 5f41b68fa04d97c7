// Linear least-squares fit of a time-of-flight law to calibration points.
#include "host/fit/TimeLawFit.h"

#include <Eigen/Core>
#include <Eigen/QR>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <set>

#include "host/fit/HouseholderQR.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

/// Pivots of the scaled system smaller than this fraction of the largest count as zero. Below it
/// the condition number of the unit-norm system exceeds 1e12, so the constants would keep fewer
/// than four of the sixteen significant digits of a double: the points do not determine them in
/// any useful sense. Well-spread calibrants give pivots far above it (the ESI tuning mix, TOF2:
/// the smallest is about 1.8e-3).
constexpr double kRankTolerance = 1e-12;

/// Rows from which the fit streams through the points block by block instead of building the
/// whole design matrix (for a million TOF2 points, 40 MB of fresh memory and five passes over
/// it). Below it, the fits of calibrate (some hundred points, a few hundred times) keep the
/// column-pivoting QR of the whole matrix, and its bits.
constexpr std::size_t kRowsForStreamingFit = 1 << 16;
/// Rows of a block of the streaming fit: the block and the triangle above it stay in the cache.
constexpr Eigen::Index kStreamBlockRows = 1024;

std::size_t CountDistinct(const std::vector<double>& values) {
  return std::set<double>(values.begin(), values.end()).size();
}

/// The norm of each term's column, sqrt of the sum of the squared terms, in one pass.
Eigen::VectorXd TermColumnNorms(const std::vector<double>& masses, Eigen::Index columns) {
  Eigen::VectorXd sums = Eigen::VectorXd::Zero(columns);
  for (const double mass : masses) {
    for (Eigen::Index j = 0; j < columns; ++j) {
      const double term = LawTerm(static_cast<std::size_t>(j), mass);
      sums(j) += term * term;
    }
  }
  return sums.cwiseSqrt();
}

/// The triangular factor R and Qᵀ·times of the scaled design matrix (column j the law's term j
/// over `scales(j)`), without the matrix: each block of rows is stacked under the R of the rows
/// before it and that stack decomposed by Householder reflections, whose R is the R of all rows
/// so far (a QR of the rows in turn, the unpivoted factor of the whole matrix up to the signs
/// of its rows).
void StreamTriangle(const std::vector<double>& raws, const std::vector<double>& masses,
                    const Eigen::VectorXd& scales, Eigen::MatrixXd& r, Eigen::VectorXd& qtTimes) {
  const Eigen::Index columns = scales.size();
  const auto rows = static_cast<Eigen::Index>(raws.size());
  Eigen::MatrixXd stack(columns + kStreamBlockRows, columns);
  Eigen::VectorXd rhs(columns + kStreamBlockRows);
  r.setZero(columns, columns);
  qtTimes.setZero(columns);
  for (Eigen::Index first = 0; first < rows; first += kStreamBlockRows) {
    const Eigen::Index blockRows = std::min(kStreamBlockRows, rows - first);
    stack.topRows(columns) = r;
    rhs.head(columns) = qtTimes;
    for (Eigen::Index i = 0; i < blockRows; ++i) {
      const double mass = masses[static_cast<std::size_t>(first + i)];
      for (Eigen::Index j = 0; j < columns; ++j) {
        stack(columns + i, j) = LawTerm(static_cast<std::size_t>(j), mass) / scales(j);
      }
      rhs(columns + i) = raws[static_cast<std::size_t>(first + i)];
    }
    Eigen::Ref<Eigen::MatrixXd> block = stack.topRows(columns + blockRows);
    const Eigen::HouseholderQR<Eigen::Ref<Eigen::MatrixXd>> qr(block);
    auto blockRhs = rhs.head(columns + blockRows);
    blockRhs.applyOnTheLeft(qr.householderQ().adjoint());
    r = block.topRows(columns).triangularView<Eigen::Upper>();
    qtTimes = blockRhs.head(columns);
  }
}

}  // namespace

std::size_t MinimumFitPoints(TimeLawModel model) { return ConstantCount(model) + 1; }

TimeLawFitResult FitTimeLaw(TimeLawModel model, const std::vector<CalibrationPoint>& points,
                            const std::string& sourceName) {
  std::vector<double> raws;
  std::vector<double> referenceMasses;
  raws.reserve(points.size());
  referenceMasses.reserve(points.size());
  for (const CalibrationPoint& point : points) {
    raws.push_back(point.raw);
    referenceMasses.push_back(point.referenceMass);
  }
  return FitTimeLaw(model, raws, referenceMasses, sourceName);
}

TimeLawFitResult FitTimeLaw(TimeLawModel model, const std::vector<double>& raws,
                            const std::vector<double>& referenceMasses,
                            const std::string& sourceName) {
  const std::size_t constantCount = ConstantCount(model);
  const std::string what =
      "the " + std::to_string(constantCount) + " constants of " + ModelName(model);
  if (raws.size() < MinimumFitPoints(model)) {
    throw DataError(sourceName + ": too few calibration points to fit " + what + ": " +
                    std::to_string(raws.size()) + " given, at least " +
                    std::to_string(MinimumFitPoints(model)) + " needed");
  }

  assert(referenceMasses.size() == raws.size());
  const auto rows = static_cast<Eigen::Index>(raws.size());
  const auto columns = static_cast<Eigen::Index>(constantCount);
  // Scaling every column to unit norm makes the pivots comparable between terms whose sizes
  // differ by many orders of magnitude (1 against m^2), so that the rank test means something.
  const auto checkScale = [&](double scale) {
    if (!std::isfinite(scale) || !(scale > 0.0)) {
      throw DataError(sourceName + ": the reference masses are too large to fit " + what +
                      " in double precision");
    }
  };
  const auto checkRank = [&](const InPlaceHouseholderQR& qr) {
    const auto rank = static_cast<std::size_t>(qr.rank());
    if (rank < constantCount) {
      throw DataError(sourceName + ": the points do not determine " + what +
                      ": the fit is rank deficient (rank " + std::to_string(rank) + " of " +
                      std::to_string(constantCount) + "; " +
                      std::to_string(CountDistinct(referenceMasses)) +
                      " distinct reference masses)");
    }
    return rank;
  };

  Eigen::VectorXd scales(columns);
  Eigen::VectorXd scaledSolution;
  std::size_t rank = 0;
  if (raws.size() >= kRowsForStreamingFit) {
    // The points in blocks: R and Qᵀ·times of the whole matrix, then the column-pivoting QR of R
    // (R has the whole matrix's column norms and pivots) for the rank test and the solution.
    scales = TermColumnNorms(referenceMasses, columns);
    for (Eigen::Index j = 0; j < columns; ++j) checkScale(scales(j));
    Eigen::MatrixXd r;
    Eigen::VectorXd qtTimes;
    StreamTriangle(raws, referenceMasses, scales, r, qtTimes);
    InPlaceHouseholderQR qr(r);
    qr.setThreshold(kRankTolerance);
    rank = checkRank(qr);
    scaledSolution = qr.solve(qtTimes);
  } else {
    Eigen::MatrixXd design(rows, columns);
    for (Eigen::Index j = 0; j < columns; ++j) {
      LawTermColumn(static_cast<std::size_t>(j), referenceMasses, design.col(j).data());
    }
    // The flight times are the observations as they stand, without a copy.
    const Eigen::Map<const Eigen::VectorXd> times(raws.data(), rows);
    for (Eigen::Index j = 0; j < columns; ++j) {
      scales(j) = design.col(j).norm();
      checkScale(scales(j));
      design.col(j) /= scales(j);
    }
    // Decomposed in place: InPlaceHouseholderQR spares the temporaries of the matrix's height
    // that Eigen's decomposition allocates per reflector, with the same bits.
    InPlaceHouseholderQR qr(design);
    qr.setThreshold(kRankTolerance);
    rank = checkRank(qr);
    scaledSolution = qr.solve(times);
  }

  TimeLawFitResult result;
  result.rank = rank;
  result.constants.resize(constantCount);
  for (Eigen::Index j = 0; j < columns; ++j) {
    const double constant = scaledSolution(j) / scales(j);
    if (!std::isfinite(constant)) {
      throw DataError(sourceName + ": the fit of " + what + " gives no finite constants");
    }
    result.constants[static_cast<std::size_t>(j)] = constant;
  }
  return result;
}

}  // namespace Tavix::Host
