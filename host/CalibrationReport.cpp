// Running the calibration report through the components.
#include "host/CalibrationReport.h"

#include <algorithm>
#include <cassert>

#include "Tavix/QMF/IException.h"
#include "host/HostErrors.h"
#include "host/InputFile.h"
#include "host/NumberText.h"
#include "host/TimeLawFit.h"

namespace Tavix::Host {
namespace {

using ExceptionPtr = QMF::CQMFPtr<QMF::IException>;

/// Points a report needs without a fit: the deviation figures divide by n - 1.
constexpr std::size_t kMinimumPointsWithoutFit = 2;

std::string LineOf(const std::string& source, const PointResult& point) {
  return source + ":" + std::to_string(point.line);
}

/// After a conversion over all points failed: the first point the chain refuses on its own, so
/// that the message can name its line. Null when every point converts alone.
const PointResult* FindRefusedPoint(const TransformatorPtr& chain,
                                    const std::vector<PointResult>& points, std::string& reason) {
  for (const PointResult& point : points) {
    try {
      chain->RawToMass(point.raw);
    } catch (const ExceptionPtr& exception) {
      reason = exception->GetMessage();
      return &point;
    }
  }
  return nullptr;
}

[[noreturn]] void ThrowRefused(const std::string& source, const TransformatorPtr& chain,
                               const std::vector<PointResult>& points, const std::string& operation,
                               const ExceptionPtr& exception) {
  std::string reason;
  if (const PointResult* point = FindRefusedPoint(chain, points, reason)) {
    throw DataError(LineOf(source, *point) + ": the calibration chain refused the raw value " +
                    FormatShortest(point->raw) + " ns: " + reason);
  }
  throw DataError(source + ": " + operation + " failed: " + exception->GetMessage());
}

/// Points per call of the per-point conversions below: their vectors stay at some hundred KB,
/// and the calls' own cost is nothing beside the conversions.
constexpr std::size_t kConversionChunk = 16384;

/// Writes each point's ppm error (GetMassErrorsPpm) and calibrated mass (RawToMassVector) into
/// `points`, which hold their flight times and reference masses. Both operations work point by
/// point, so calling them on consecutive parts of the points gives the results of one call on
/// all of them; the parts keep the vectors small instead of four more of the table's length. All
/// errors are computed before any mass, as in one call of each, so that a failure names the same
/// operation.
void FillErrorsAndMasses(const std::string& source, const TransformatorPtr& chain,
                         const HostComponents& components, std::vector<PointResult>& points) {
  std::vector<double> raws;
  std::vector<double> references;
  std::vector<double> values;
  const auto checkCount = [&](const char* what, std::size_t expected) {
    if (values.size() != expected) {
      throw DataError(source + ": the components returned " + std::to_string(values.size()) + " " +
                      what + " for " + std::to_string(expected) + " points");
    }
  };
  for (const bool errors : {true, false}) {
    for (std::size_t first = 0; first < points.size(); first += kConversionChunk) {
      const std::size_t last = std::min(points.size(), first + kConversionChunk);
      raws.clear();
      references.clear();
      for (std::size_t i = first; i < last; ++i) {
        raws.push_back(points[i].raw);
        references.push_back(points[i].referenceMass);
      }
      const char* const operation = errors ? "GetMassErrorsPpm" : "RawToMassVector";
      try {
        if (errors) {
          components.utilities->GetMassErrorsPpm(chain, raws, references, values);
        } else {
          chain->RawToMassVector(raws, values);
        }
      } catch (const ExceptionPtr& exception) {
        ThrowRefused(source, chain, points, operation, exception);
      }
      checkCount(errors ? "errors" : "masses", last - first);
      for (std::size_t i = first; i < last; ++i) {
        (errors ? points[i].errorPpm : points[i].mass) = values[i - first];
      }
    }
  }
}

std::vector<double> InitialConstants(const ReportRequest& request) {
  // With a fit, the function starts from zeros: the fitted constants replace them before any
  // conversion is made.
  if (request.fit || !request.constants) return std::vector<double>(ConstantCount(request.model));
  return *request.constants;
}

}  // namespace

std::size_t MinimumReportPoints(const ReportRequest& request) {
  return request.fit ? MinimumFitPoints(request.model) : kMinimumPointsWithoutFit;
}

namespace {

// The report, with `release` (the points themselves, or null) emptied as soon as the report's
// table holds what it needs of them: from then on everything works on the table.
CalibrationReport RunReportReleasing(const ReportRequest& request,
                                     const std::vector<CalibrationPoint>& points,
                                     const HostComponents& components,
                                     std::vector<CalibrationPoint>* release) {
  const std::string source = InputName(request.pointsPath);
  if (!request.fit && points.size() < kMinimumPointsWithoutFit) {
    throw DataError(source +
                    ": too few calibration points for a report: " + std::to_string(points.size()) +
                    " given, at least " + std::to_string(kMinimumPointsWithoutFit) + " needed");
  }
  std::vector<double> constants;
  if (request.fit) {
    constants = FitTimeLaw(request.model, points, source).constants;
  } else {
    assert(request.constants && "a report without a fit is given its constants");
    constants = request.constants ? *request.constants : std::vector<double>();
  }

  CalibrationReport report;
  report.source = source;
  report.model = request.model;
  report.fitted = request.fit;
  report.degreesOfFreedomUsed =
      request.fit ? static_cast<std::uint32_t>(ConstantCount(request.model)) : 0U;

  ChainSettings settings;
  settings.model = request.model;
  settings.initialConstants = InitialConstants(request);
  settings.hpc = request.hpc;
  settings.indexBounds = request.indexBounds;
  settings.rawBounds = request.rawBounds;

  TransformatorPtr chain;
  try {
    chain = BuildCalibrationChain(settings, *components.utilities);
    WriteMainConstants(*components.tofUtilities, chain, request.model, constants);
    report.constants = ReadMainConstants(*components.tofUtilities, chain, request.model);
  } catch (const ExceptionPtr& exception) {
    throw DataError("cannot build the calibration chain: " + exception->GetMessage());
  }
  if (report.constants != constants) {
    throw DataError("the calibration chain does not keep the constants written into it");
  }
  report.chain = ChainTypeNames(chain);

  // The table of the report is made first, from the points; the points can go then. The
  // deviation figures need every flight time and reference mass as one vector each: those are
  // made from the table and dropped before the errors and masses are computed in parts, so
  // that the table, the points and those vectors are never all held at once (with a million
  // points: 40, 24 and 16 MB). The deviation operations turn a conversion failure into 0.0; the
  // conversions after them then fail on the same value and name its point.
  report.points.reserve(points.size());
  for (const CalibrationPoint& point : points) {
    report.points.push_back(PointResult{point.raw, point.referenceMass, 0.0, 0.0, point.line});
  }
  if (release != nullptr) std::vector<CalibrationPoint>().swap(*release);
  {
    std::vector<double> raws;
    std::vector<double> references;
    raws.reserve(report.points.size());
    references.reserve(report.points.size());
    for (const PointResult& point : report.points) {
      raws.push_back(point.raw);
      references.push_back(point.referenceMass);
    }
    try {
      report.stdDev = components.utilities->GetMassErrorStdDev(chain, raws, references);
      report.stdDevPpm = components.utilities->GetMassErrorStdDevPpm(chain, raws, references);
      report.stdDevPpmUnbiased = components.utilities->GetMassErrorStdDevPpmUnbiased(
          chain, raws, references, report.degreesOfFreedomUsed);
    } catch (const ExceptionPtr& exception) {
      throw DataError(source + ": the deviation figures failed: " + exception->GetMessage());
    }
  }
  FillErrorsAndMasses(source, chain, components, report.points);
  return report;
}

}  // namespace

CalibrationReport RunReport(const ReportRequest& request,
                            const std::vector<CalibrationPoint>& points,
                            const HostComponents& components) {
  return RunReportReleasing(request, points, components, nullptr);
}

CalibrationReport RunReport(const ReportRequest& request, std::vector<CalibrationPoint>&& points,
                            const HostComponents& components) {
  return RunReportReleasing(request, points, components, &points);
}

}  // namespace Tavix::Host
