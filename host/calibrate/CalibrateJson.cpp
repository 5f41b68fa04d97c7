// The calibrate report as one JSON object, written by the JSON writer the report uses: the same
// number spelling (shortest round-trip form, non-finite figures as strings) in both.
#include "host/calibrate/CalibrateJson.h"

#include <cmath>

#include "host/text/BufferedOutput.h"
#include "host/text/JsonWriter.h"

namespace Tavix::Host {
namespace {

/// `value` when it exists, else null.
void NumberOrNull(JsonWriter& json, bool exists, double value) {
  // The flag alone decides: `value` goes unread when it does not exist, so a caller may pass
  // whatever the field happens to hold.
  if (exists) {
    json.Number(value);
  } else {
    json.Null();
  }
}

/// A figure that is NaN where it does not exist (no offset vote, no errors to take a median of,
/// too few calibrants to leave one out): null then; infinities are written as figures.
void FigureOrNull(JsonWriter& json, double value) { NumberOrNull(json, !std::isnan(value), value); }

/// The unbiased figure's -1 ("cannot be formed") is kept as the module gives it.
void Figures(JsonWriter& json, const CalibrationFigures& figures) {
  // The caller has already written the key, so this object becomes that key's value. The first
  // four figures go out as they stand, while the median and MAD pass through FigureOrNull because
  // they are NaN when there were no errors to take them from.
  json.Open('{');
  json.Field("stdDev").Number(figures.stdDev);
  json.Field("stdDevPpm").Number(figures.stdDevPpm);
  json.Field("stdDevPpmUnbiased").Number(figures.stdDevPpmUnbiased);
  json.Field("degreesOfFreedomUsed").Unsigned(figures.degreesOfFreedomUsed);
  json.Field("medianPpm");
  FigureOrNull(json, figures.spread.median);
  json.Field("madPpm");
  FigureOrNull(json, figures.spread.ScaledMad());
  json.Close('}');
}

/// {"mass": ..., "errorPpm": ...}, both null for a calibrant without a peak.
void MassAndError(JsonWriter& json, bool matched, double mass, double errorPpm) {
  json.Open('{');
  json.Field("mass");
  NumberOrNull(json, matched, mass);
  json.Field("errorPpm");
  NumberOrNull(json, matched, errorPpm);
  json.Close('}');
}

// One row of the table. Every row has the same keys, matched or not, so a reader can look up a
// field without first testing the status; what depends on a peak turns null instead of being left
// out.
void CalibrantObject(JsonWriter& json, const CalibrantResult& calibrant) {
  // Any status other than kUnmatched counts as matched, so a calibrant excluded from the fit still
  // shows its peak, masses and errors.
  const bool matched = calibrant.status != CalibrantResult::Status::kUnmatched;
  json.Open('{');
  json.Field("name").String(calibrant.name);
  json.Field("referenceMass").Number(calibrant.referenceMass);
  json.Field("line").Unsigned(calibrant.line);
  json.Field("status").String(StatusName(calibrant.status));
  json.Field("reason");
  // An empty reason means there is none, and is written as null rather than "".
  if (calibrant.reason.empty()) {
    json.Null();
  } else {
    json.String(calibrant.reason);
  }
  json.Field("raw");
  NumberOrNull(json, matched, calibrant.raw);
  json.Field("peakLine");
  // The line is an unsigned integer, so it is branched on here instead of passing through
  // NumberOrNull, which takes a double.
  if (matched) {
    json.Unsigned(calibrant.peakLine);
  } else {
    json.Null();
  }
  // Written for unmatched calibrants too, since it is a count and not a property of a chosen peak.
  json.Field("peaksInWindow").Unsigned(calibrant.peaksInWindow);
  // Without a match this is false whatever Ambiguous() would say.
  json.Field("ambiguous").Boolean(matched && calibrant.Ambiguous());
  json.Field("before");
  MassAndError(json, matched, calibrant.massBefore, calibrant.errorBeforePpm);
  json.Field("after");
  MassAndError(json, matched, calibrant.massAfter, calibrant.errorAfterPpm);
  json.Close('}');
}

// How the matching went, written as the value of the key the caller has just put down.
void Matching(JsonWriter& json, const CalibrateResult& result) {
  json.Open('{');
  json.Field("startWindowPpm").Number(result.startWindowPpm);
  json.Field("offsetVotePpm");
  // NaN when no vote gave an offset, hence null; the count of calibrants behind the vote is
  // written either way.
  FigureOrNull(json, result.vote.shiftPpm);
  json.Field("offsetVoteCalibrants").Unsigned(result.vote.calibrants);
  json.Field("windowsPpm").NumberArray(result.windowsPpm);
  // Derived from the list of windows, one per round: windows of 1000, 200 and 50 ppm give 3. The
  // two fields therefore cannot disagree.
  json.Field("rounds").Unsigned(result.windowsPpm.size());
  json.Field("converged").Boolean(result.converged);
  json.Field("startAgreeing").Unsigned(result.startAgreeing);
  json.Field("startExpectedByChance").Number(result.startExpectedByChance);
  json.Close('}');
}

}  // namespace

// Fields appear in the order of the calls below, and each Field must be followed by exactly one
// value, be it a number, a string, null or a whole nested object or array. Nothing is computed
// here: the figures come ready-made from `result`.
std::string FormatCalibrateJson(const CalibrateResult& result,
                                const std::vector<std::string>& warnings) {
  // Declared before the writer that fills it, so it also outlives the writer.
  BufferedOutput output;  // kept in memory
  JsonWriter json(output);
  json.Open('{');
  json.Field("peaks").String(result.peaksSource);
  json.Field("peakCount").Unsigned(result.peakCount);
  json.Field("calibrants").String(result.calibrantsSource);
  json.Field("model").String(ModelName(result.model));
  json.Field("modelChoice");
  // Empty is null here, whereas fitChoice below is written as a string even when empty.
  if (result.modelChoice.empty()) {
    json.Null();
  } else {
    json.String(result.modelChoice);
  }
  json.Field("fit").String(result.startCorrected ? "start correction" : "free constants");
  json.Field("fitChoice").String(result.fitChoice);
  json.Field("startingConstants").NumberArray(result.startingConstants);
  json.Field("constants").NumberArray(result.fittedConstants);
  json.Field("outlierRejection").Boolean(result.rejectOutliers);
  json.Field("matching");
  Matching(json, result);
  json.Field("table").Open('[');
  // Rows keep the order of result.calibrants; with no calibrants the array is simply empty.
  // Element() announces each array item, as Field() does each member of an object.
  for (const CalibrantResult& calibrant : result.calibrants) {
    json.Element();
    CalibrantObject(json, calibrant);
  }
  json.Close(']');
  json.Field("used").Unsigned(result.usedCount);
  json.Field("excluded").Unsigned(result.excludedCount);
  json.Field("unmatched").Unsigned(result.unmatchedCount);
  json.Field("ambiguous").Unsigned(result.ambiguousCount);
  json.Field("before");
  Figures(json, result.before);
  json.Field("after");
  Figures(json, result.after);
  json.Field("leaveOneOutPpm");
  FigureOrNull(json, result.leaveOneOutPpm);
  // A fixed pair, low end first and high end second. An end without a figure becomes null rather
  // than being dropped, so the positions keep their meaning.
  json.Field("leaveOneOutEndsPpm").Open('[');
  json.Element();
  FigureOrNull(json, result.leaveOneOut.lowEndPpm);
  json.Element();
  FigureOrNull(json, result.leaveOneOut.highEndPpm);
  json.Close(']');
  json.Field("interiorBeforePpm");
  FigureOrNull(json, result.interiorBeforePpm);
  json.Field("fitSpreadPpm");
  FigureOrNull(json, result.spreadPpm);
  json.Field("duplicates").Unsigned(result.duplicateCount);
  json.Field("nonPhysicalPeaks").Unsigned(result.nonPhysicalPeakCount);
  // The key differs from the member's name: `refused` lists the entries of result.gates.
  json.Field("refused").StringArray(result.gates);
  // These come from the caller's argument, not from `result`.
  json.Field("warnings").StringArray(warnings);
  json.Field("chain").StringArray(result.chain);
  json.Close('}');
  // Appended to the buffer directly, past the writer, because the object is closed by now. The
  // text is then copied into a string of its own, as the buffer ends with this function.
  output.Append('\n');
  return std::string(output.Text());
}

}  // namespace Tavix::Host
