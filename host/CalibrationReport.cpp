// Running the calibration report through the components.
#include "host/CalibrationReport.h"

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

std::string LineOf(const std::string& source, const CalibrationPoint& point) {
  return source + ":" + std::to_string(point.line);
}

/// After a conversion over all points failed: the first point the chain refuses on its own, so
/// that the message can name its line. Null when every point converts alone.
const CalibrationPoint* FindRefusedPoint(const TransformatorPtr& chain,
                                         const std::vector<CalibrationPoint>& points,
                                         std::string& reason) {
  for (const CalibrationPoint& point : points) {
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
                               const std::vector<CalibrationPoint>& points,
                               const std::string& operation, const ExceptionPtr& exception) {
  std::string reason;
  if (const CalibrationPoint* point = FindRefusedPoint(chain, points, reason)) {
    throw DataError(LineOf(source, *point) + ": the calibration chain refused the raw value " +
                    FormatShortest(point->raw) + " ns: " + reason);
  }
  throw DataError(source + ": " + operation + " failed: " + exception->GetMessage());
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

CalibrationReport RunReport(const ReportRequest& request,
                            const std::vector<CalibrationPoint>& points,
                            const HostComponents& components) {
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

  std::vector<double> raws;
  std::vector<double> references;
  raws.reserve(points.size());
  references.reserve(points.size());
  for (const CalibrationPoint& point : points) {
    raws.push_back(point.raw);
    references.push_back(point.referenceMass);
  }

  std::vector<double> errors;
  try {
    components.utilities->GetMassErrorsPpm(chain, raws, references, errors);
  } catch (const ExceptionPtr& exception) {
    ThrowRefused(source, chain, points, "GetMassErrorsPpm", exception);
  }
  std::vector<double> masses;
  try {
    chain->RawToMassVector(raws, masses);
  } catch (const ExceptionPtr& exception) {
    ThrowRefused(source, chain, points, "RawToMassVector", exception);
  }
  if (errors.size() != points.size() || masses.size() != points.size()) {
    throw DataError(source + ": the components returned " + std::to_string(errors.size()) +
                    " errors and " + std::to_string(masses.size()) + " masses for " +
                    std::to_string(points.size()) + " points");
  }
  report.points.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    report.points.push_back(
        PointResult{points[i].raw, points[i].referenceMass, masses[i], errors[i], points[i].line});
  }

  // The deviation operations turn a conversion failure into 0.0; the conversions above have
  // already succeeded on these very values.
  try {
    report.stdDev = components.utilities->GetMassErrorStdDev(chain, raws, references);
    report.stdDevPpm = components.utilities->GetMassErrorStdDevPpm(chain, raws, references);
    report.stdDevPpmUnbiased = components.utilities->GetMassErrorStdDevPpmUnbiased(
        chain, raws, references, report.degreesOfFreedomUsed);
  } catch (const ExceptionPtr& exception) {
    throw DataError(source + ": the deviation figures failed: " + exception->GetMessage());
  }
  return report;
}

}  // namespace Tavix::Host
