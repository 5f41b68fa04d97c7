// Running the calibration report through the components.
#include "host/report/CalibrationReport.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <optional>

#include "Tavix/QMF/IException.h"
#include "host/fit/TimeLawFit.h"
#include "host/io/InputFile.h"
#include "host/support/ConcurrentTasks.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

using ExceptionPtr = QMF::CQMFPtr<QMF::IException>;

/// Points a report needs without a fit: the deviation figures divide by n - 1.
constexpr std::size_t kMinimumPointsWithoutFit = 2;

std::string LineOf(const std::string& source, std::size_t line) {
  return source + ":" + std::to_string(line);
}

/// After a conversion over all points failed: the first point the chain refuses on its own, so
/// that the message can name its line. Null when every point converts alone.
std::optional<std::size_t> FindRefusedPoint(const TransformatorPtr& chain, const PointTable& points,
                                            std::string& reason) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    try {
      chain->RawToMass(points.raws[i]);
    } catch (const ExceptionPtr& exception) {
      reason = exception->GetMessage();
      return i;
    }
  }
  return std::nullopt;
}

[[noreturn]] void ThrowRefused(const std::string& source, const TransformatorPtr& chain,
                               const PointTable& points, const std::string& operation,
                               const ExceptionPtr& exception) {
  std::string reason;
  if (const std::optional<std::size_t> point = FindRefusedPoint(chain, points, reason)) {
    throw DataError(LineOf(source, points.lines.At(*point)) +
                    ": the calibration chain refused the raw value " +
                    FormatShortest(points.raws[*point]) + " ns: " + reason);
  }
  throw DataError(source + ": " + operation + " failed: " + exception->GetMessage());
}

/// Points per call of the per-point conversions below: their vectors stay at some hundred KB,
/// and the calls' own cost is nothing beside the conversions.
constexpr std::size_t kConversionChunk = 16384;

/// Makes a calibration chain like the report's own.
using ChainMaker = std::function<TransformatorPtr()>;

/// Writes each point's ppm error (GetMassErrorsPpm) or calibrated mass (RawToMassVector) into
/// `results`. Both operations work point by point, so calling them on consecutive parts of the
/// points gives the results of one call on all of them: the parts keep the vectors small, and
/// runs of parts go to threads of their own. Each further thread converts through a chain of its
/// own, made alike by `makeChain` (the same types, settings and constants, so the same results):
/// the ppm errors take a counted reference to the chain per point, and threads counting on one
/// object would wait for each other. A failure is the one the first failing part gives, as in one
/// call.
void ConvertInParts(const std::string& source, const TransformatorPtr& chain,
                    const ChainMaker& makeChain, const CalibrationComponents& components,
                    const PointTable& points, bool errors, std::vector<double>& results) {
  const char* const operation = errors ? "GetMassErrorsPpm" : "RawToMassVector";
  const std::size_t count = points.size();
  results.assign(count, 0.0);
  const std::size_t parts = (count + kConversionChunk - 1) / kConversionChunk;
  const std::size_t runs = std::min<std::size_t>(WorkerThreadCount(), parts);
  // Run r converts parts [r * parts / runs, (r + 1) * parts / runs), in order.
  RunConcurrently(runs, [&](std::size_t run) {
    const TransformatorPtr own = run == 0 ? chain : makeChain();
    std::vector<double> raws;
    std::vector<double> references;
    std::vector<double> values;
    for (std::size_t part = run * parts / runs; part < (run + 1) * parts / runs; ++part) {
      const std::size_t first = part * kConversionChunk;
      const std::size_t last = std::min(count, first + kConversionChunk);
      raws.assign(points.raws.data() + first, points.raws.data() + last);
      try {
        if (errors) {
          references.assign(points.referenceMasses.data() + first,
                            points.referenceMasses.data() + last);
          components.utilities->GetMassErrorsPpm(own, raws, references, values);
        } else {
          own->RawToMassVector(raws, values);
        }
      } catch (const ExceptionPtr& exception) {
        ThrowRefused(source, own, points, operation, exception);
      }
      if (values.size() != last - first) {
        throw DataError(source + ": the components returned " + std::to_string(values.size()) +
                        " " + (errors ? "errors" : "masses") + " for " +
                        std::to_string(last - first) + " points");
      }
      std::copy(values.begin(), values.end(), results.data() + first);
    }
  });
}

/// The three deviation figures of the points, each operation on a thread of its own; a failure
/// is the first one's in the order StdDev, StdDevPpm, StdDevPpmUnbiased, as when they run in turn.
void ComputeDeviationFigures(const std::string& source, const TransformatorPtr& chain,
                             const CalibrationComponents& components, CalibrationReport& report) {
  const std::vector<double>& raws = report.points.raws;
  const std::vector<double>& references = report.points.referenceMasses;
  try {
    RunConcurrently(3, [&](std::size_t figure) {
      switch (figure) {
        case 0:
          report.stdDev = components.utilities->GetMassErrorStdDev(chain, raws, references);
          break;
        case 1:
          report.stdDevPpm = components.utilities->GetMassErrorStdDevPpm(chain, raws, references);
          break;
        default:
          report.stdDevPpmUnbiased = components.utilities->GetMassErrorStdDevPpmUnbiased(
              chain, raws, references, report.degreesOfFreedomUsed);
          break;
      }
    });
  } catch (const ExceptionPtr& exception) {
    throw DataError(source + ": the deviation figures failed: " + exception->GetMessage());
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

// The report on `points`, which become its table.
CalibrationReport RunReportOn(const ReportRequest& request, PointTable&& points,
                              const CalibrationComponents& components) {
  const std::string source = InputName(request.pointsPath);
  if (!request.fit && points.size() < kMinimumPointsWithoutFit) {
    throw DataError(source +
                    ": too few calibration points for a report: " + std::to_string(points.size()) +
                    " given, at least " + std::to_string(kMinimumPointsWithoutFit) + " needed");
  }
  std::vector<double> constants;
  if (request.fit) {
    constants = FitTimeLaw(request.model, points.raws, points.referenceMasses, source).constants;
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

  const ChainMaker makeChain = [&] {
    try {
      TransformatorPtr made = BuildCalibrationChain(settings, *components.utilities);
      WriteMainConstants(*components.tofUtilities, made, request.model, constants);
      return made;
    } catch (const ExceptionPtr& exception) {
      throw DataError("cannot build the calibration chain: " + exception->GetMessage());
    }
  };
  const TransformatorPtr chain = makeChain();
  try {
    report.constants = ReadMainConstants(*components.tofUtilities, chain, request.model);
  } catch (const ExceptionPtr& exception) {
    throw DataError("cannot build the calibration chain: " + exception->GetMessage());
  }
  if (report.constants != constants) {
    throw DataError("the calibration chain does not keep the constants written into it");
  }
  report.chain = ChainTypeNames(chain);

  // The columns the file gave are the report's table; the deviation operations take two of them
  // as they are. They turn a conversion failure into 0.0; the conversions after them then fail
  // on the same value and name its point. All errors are computed before any mass, as in one
  // call of each, so that a failure names the same operation.
  report.points = std::move(points);
  report.points.masses.clear();
  report.points.errorsPpm.clear();
  // The deviation figures and the per-point conversions read the same columns and write apart,
  // so they run at once; a failure is reported as if they had run in this order.
  std::vector<double> errors;
  std::vector<double> masses;
  RunConcurrently(2, [&](std::size_t task) {
    if (task == 0) {
      ComputeDeviationFigures(source, chain, components, report);
    } else {
      ConvertInParts(source, chain, makeChain, components, report.points, true, errors);
      ConvertInParts(source, chain, makeChain, components, report.points, false, masses);
    }
  });
  report.points.errorsPpm = std::move(errors);
  report.points.masses = std::move(masses);
  return report;
}

}  // namespace

CalibrationReport RunReport(const ReportRequest& request,
                            const std::vector<CalibrationPoint>& points,
                            const CalibrationComponents& components) {
  PointTable table;
  for (const CalibrationPoint& point : points) {
    table.AddRead(point.raw, point.referenceMass, point.line);
  }
  return RunReportOn(request, std::move(table), components);
}

CalibrationReport RunReport(const ReportRequest& request, PointTable&& points,
                            const CalibrationComponents& components) {
  return RunReportOn(request, std::move(points), components);
}

}  // namespace Tavix::Host
