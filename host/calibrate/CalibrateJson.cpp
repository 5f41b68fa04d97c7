// The calibrate report as one JSON object.
#include "host/calibrate/CalibrateJson.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace Tavix::Host {
namespace {

using Json = nlohmann::ordered_json;
// Turns a finished CalibrateResult and its warnings into the text of one JSON object.
// FormatCalibrateJson fills the top level, and the helpers build the nested parts: one object per
// calibrant row, and one block of figures each for before and after. ordered_json keeps keys in
// insertion order, so the order of the assignments is the order of the fields in the output.
constexpr int kJsonIndent = 2;

/// A number, or null when it is not finite.
Json Number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

/// The unbiased figure's -1 ("cannot be formed") is kept as the module gives it.
Json Figures(const CalibrationFigures& figures) {
  Json object;
  object["stdDev"] = Number(figures.stdDev);
  object["stdDevPpm"] = Number(figures.stdDevPpm);
  object["stdDevPpmUnbiased"] = Number(figures.stdDevPpmUnbiased);
  object["degreesOfFreedomUsed"] = figures.degreesOfFreedomUsed;
  object["medianPpm"] = Number(figures.spread.median);
  object["madPpm"] = Number(figures.spread.ScaledMad());
  return object;
}

Json CalibrantObject(const CalibrantResult& calibrant) {
  // An excluded row counts as matched: it has a peak and was left out only of the fit.
  // RunCalibrate sets peakLine on matched rows only, so this flag decides whether it is shown or
  // null.
  const bool matched = calibrant.status != CalibrantResult::Status::kUnmatched;
  Json object;
  object["name"] = calibrant.name;
  object["referenceMass"] = calibrant.referenceMass;
  object["line"] = calibrant.line;
  object["status"] = StatusName(calibrant.status);
  object["reason"] = calibrant.reason.empty() ? Json(nullptr) : Json(calibrant.reason);
  object["raw"] = Number(calibrant.raw);
  object["peakLine"] = matched ? Json(calibrant.peakLine) : Json(nullptr);
  object["peaksInWindow"] = calibrant.peaksInWindow;
  object["ambiguous"] = matched && calibrant.Ambiguous();
  // A braced list of pairs that all start with a string becomes an object in this library, not an
  // array of arrays.
  object["before"] = {{"mass", Number(calibrant.massBefore)},
                      {"errorPpm", Number(calibrant.errorBeforePpm)}};
  object["after"] = {{"mass", Number(calibrant.massAfter)},
                     {"errorPpm", Number(calibrant.errorAfterPpm)}};
  return object;
}

}  // namespace

std::string FormatCalibrateJson(const CalibrateResult& result,
                                const std::vector<std::string>& warnings) {
  Json report;
  report["peaks"] = result.peaksSource;
  report["peakCount"] = result.peakCount;
  report["calibrants"] = result.calibrantsSource;
  report["model"] = ModelName(result.model);
  report["startingConstants"] = result.startingConstants;
  report["constants"] = result.fittedConstants;
  report["outlierRejection"] = result.rejectOutliers;
  report["matching"] = {{"startWindowPpm", result.startWindowPpm},
                        {"offsetVotePpm", Number(result.vote.shiftPpm)},
                        {"offsetVoteCalibrants", result.vote.calibrants},
                        {"windowsPpm", result.windowsPpm},
                        {"rounds", result.windowsPpm.size()},
                        {"converged", result.converged}};
  Json table = Json::array();
  for (const CalibrantResult& calibrant : result.calibrants)
    table.push_back(CalibrantObject(calibrant));
  report["table"] = std::move(table);
  report["used"] = result.usedCount;
  report["excluded"] = result.excludedCount;
  report["unmatched"] = result.unmatchedCount;
  report["ambiguous"] = result.ambiguousCount;
  report["before"] = Figures(result.before);
  report["after"] = Figures(result.after);
  report["leaveOneOutPpm"] = Number(result.leaveOneOutPpm);
  report["warnings"] = warnings;
  report["chain"] = result.chain;
  // The replace handler writes U+FFFD for bytes that are not valid UTF-8, which a file name may
  // hold; under the default strict handler dump would throw. The `false` leaves non-ASCII
  // characters unescaped.
  return report.dump(kJsonIndent, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace Tavix::Host
