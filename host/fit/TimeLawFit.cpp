// Linear least-squares fit of a time-of-flight law to calibration points.
#include "host/fit/TimeLawFit.h"

#include <Eigen/Core>
#include <cassert>
#include <cmath>
#include <set>

#include "host/fit/HouseholderQR.h"
#include "host/support/ConcurrentTasks.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

/// Pivots of the scaled system smaller than this fraction of the largest count as zero. Below it
/// the condition number of the unit-norm system exceeds 1e12, so the constants would keep fewer
/// than four of the sixteen significant digits of a double: the points do not determine them in
/// any useful sense. Well-spread calibrants give pivots far above it (the ESI tuning mix, TOF2:
/// the smallest is about 1.8e-3).
constexpr double kRankTolerance = 1e-12;

/// Rows from which the design matrix's columns are built on threads of their own: below it,
/// starting the threads costs more than building the columns (a calibrate run fits about a
/// hundred points a few hundred times, each fit then paying for two thread starts).
constexpr std::size_t kRowsForColumnThreads = 1 << 16;

std::size_t CountDistinct(const std::vector<double>& values) {
  return std::set<double>(values.begin(), values.end()).size();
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
  Eigen::MatrixXd design(rows, columns);
  // A column per thread: the columns are independent, and a million rows are mostly the cost of
  // the system mapping in the matrix's fresh pages, which threads do side by side. A small
  // system is built in turn on this thread, as starting threads would cost more than it.
  const auto buildColumn = [&](std::size_t j) {
    LawTermColumn(j, referenceMasses, design.col(static_cast<Eigen::Index>(j)).data());
  };
  if (raws.size() >= kRowsForColumnThreads) {
    RunConcurrently(static_cast<std::size_t>(columns), buildColumn);
  } else {
    for (std::size_t j = 0; j < static_cast<std::size_t>(columns); ++j) buildColumn(j);
  }
  // The flight times are the observations as they stand, without a copy.
  const Eigen::Map<const Eigen::VectorXd> times(raws.data(), rows);
  // Scaling every column to unit norm makes the pivots comparable between terms whose sizes
  // differ by many orders of magnitude (1 against m^2), so that the rank test means something.
  Eigen::VectorXd scales(columns);
  for (Eigen::Index j = 0; j < columns; ++j) {
    scales(j) = design.col(j).norm();
    if (!std::isfinite(scales(j)) || !(scales(j) > 0.0)) {
      throw DataError(sourceName + ": the reference masses are too large to fit " + what +
                      " in double precision");
    }
    design.col(j) /= scales(j);
  }

  // Decomposed in place: the design matrix is the largest allocation of a large fit, and a copy
  // would double it; InPlaceHouseholderQR also spares the temporaries of its height that
  // Eigen's decomposition allocates per reflector, with the same bits.
  InPlaceHouseholderQR qr(design);
  qr.setThreshold(kRankTolerance);
  const auto rank = static_cast<std::size_t>(qr.rank());
  if (rank < constantCount) {
    throw DataError(sourceName + ": the points do not determine " + what +
                    ": the fit is rank deficient (rank " + std::to_string(rank) + " of " +
                    std::to_string(constantCount) + "; " +
                    std::to_string(CountDistinct(referenceMasses)) + " distinct reference masses)");
  }
  const Eigen::VectorXd scaledSolution = qr.solve(times);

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
