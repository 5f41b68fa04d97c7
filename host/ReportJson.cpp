// The calibration report as one JSON object.
#include "host/ReportJson.h"

#include <nlohmann/json.hpp>

namespace Tavix::Host {
namespace {

/// Spaces per nesting level of the printed object.
constexpr int kJsonIndent = 2;

}  // namespace

std::string FormatReportJson(const CalibrationReport& report) {
  // ordered_json keeps the fields in the documented order.
  nlohmann::ordered_json points = nlohmann::ordered_json::array();
  for (const PointResult& point : report.points) {
    points.push_back({{"raw", point.raw},
                      {"referenceMass", point.referenceMass},
                      {"mass", point.mass},
                      {"errorPpm", point.errorPpm}});
  }
  nlohmann::ordered_json object;
  object["model"] = ModelName(report.model);
  object["constants"] = report.constants;
  object["fitted"] = report.fitted;
  object["points"] = std::move(points);
  object["stdDev"] = report.stdDev;
  object["stdDevPpm"] = report.stdDevPpm;
  object["stdDevPpmUnbiased"] = report.stdDevPpmUnbiased;
  object["degreesOfFreedomUsed"] = report.degreesOfFreedomUsed;
  object["chain"] = report.chain;
  // Type names are ASCII; should a component ever hand out other bytes, they are replaced
  // rather than failing the report.
  return object.dump(kJsonIndent, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
         "\n";
}

}  // namespace Tavix::Host
