// The calibration report: what is asked for, and what the components computed for it.
//
//   ReportRequest request;
//   request.pointsPath = "mix.csv";
//   request.fit = true;
//   CalibrationReport report =
//       RunReport(request, ReadPoints(request.pointsPath), components);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/components/ChainBuilding.h"
#include "host/components/ComponentModules.h"
#include "host/fit/TimeLaw.h"
#include "host/report/PointTable.h"
#include "host/report/PointsFile.h"

namespace Tavix::Host {

/// The options of `tavix-calib report`.
struct ReportRequest {
  std::string pointsPath;
  TimeLawModel model = TimeLawModel::kTOF2;
  std::optional<std::vector<double>> constants;  // ConstantCount(model) values, or none
  std::optional<std::string> constantsFile;      // --constants @FILE
  bool fit = false;
  std::optional<Bounds> rawBounds;
  std::optional<Bounds> indexBounds;
  std::optional<HPCCoefficients> hpc;
  bool json = false;
  std::optional<std::string> plotPath;
  std::optional<std::string> moduleDirectory;
};

/// A point whose error exceeds this many ppm in magnitude is far off, warned about and drawn apart:
/// a calibrated TOF instrument stays within a few ppm, so such a point is most likely a wrong
/// reference mass or a wrong peak.
inline constexpr double kLargeErrorPpm = 100.0;

/// The unbiased deviation's sentinel for "cannot be formed".
inline constexpr double kUnbiasedDeviationUnavailable = -1.0;

/// Everything the report shows.
struct CalibrationReport {
  std::string source;  // the points file
  TimeLawModel model = TimeLawModel::kTOF2;
  std::vector<double> constants;  // as read back from the chain
  bool fitted = false;
  PointTable points;                       // with their calibrated masses and ppm errors
  double stdDev = 0.0;                     // Da
  double stdDevPpm = 0.0;                  // ppm
  double stdDevPpmUnbiased = 0.0;          // ppm, or kUnbiasedDeviationUnavailable
  std::uint32_t degreesOfFreedomUsed = 0;  // constants fitted, 0 without a fit
  std::vector<std::string> chain;          // full type names, outermost first
};

/// The smallest number of points a report accepts: MinimumFitPoints for a fit, else two (the
/// deviation figures need two points).
std::size_t MinimumReportPoints(const ReportRequest& request);

/// Runs the report on `points` (read from request.pointsPath): checks there are enough, fits
/// the constants when asked (else takes request.constants), builds the chain, writes the
/// constants with SetMainCalibConstants and reads them back with GetMainCalibConstants, asks the
/// chain for the calibrated masses and the utilities component for the ppm errors and the three
/// deviation figures. Throws DataError for too few points, a failed fit, and a framework
/// exception of a component (naming the point's line when one point was refused).
CalibrationReport RunReport(const ReportRequest& request,
                            const std::vector<CalibrationPoint>& points,
                            const CalibrationComponents& components);

/// The same on the columns of the points (ReadPoints), which become the report's table:
/// nothing of the points is copied.
CalibrationReport RunReport(const ReportRequest& request, PointTable&& points,
                            const CalibrationComponents& components);

}  // namespace Tavix::Host
