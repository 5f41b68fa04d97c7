// The calibration report as one JSON object.
#include "host/report/ReportJson.h"

#include <sstream>

#include "host/text/BufferedOutput.h"
#include "host/text/ChunkedFormatting.h"
#include "host/text/JsonWriter.h"

namespace Tavix::Host {
namespace {

/// The fields of a point object, in order.
struct PointField {
  const char* key;
  const std::vector<double> PointTable::*values;
};
const PointField kPointFields[] = {
    {"raw", &PointTable::raws},
    {"referenceMass", &PointTable::referenceMasses},
    {"mass", &PointTable::masses},
    {"errorPpm", &PointTable::errorsPpm},
};

void PointObject(JsonWriter& json, const PointTable& points, std::size_t index) {
  json.Element();
  json.Open('{');
  for (const PointField& field : kPointFields) {
    json.Field(field.key);
    json.Number((points.*field.values)[index]);
  }
  json.Close('}');
}

// The point objects are independent of each other but for the comma before all but the first,
// so a long array is formatted in chunks on several threads; the text is the same as point
// after point.
void PointArray(JsonWriter& json, const PointTable& points, BufferedOutput& output) {
  json.Open('[');
  FormatInChunks(
      points.size(),
      [&](std::size_t first, std::size_t last, BufferedOutput& piece) {
        JsonWriter part = json.Continuation(piece, first > 0);
        for (std::size_t i = first; i < last; ++i) PointObject(part, points, i);
      },
      output);
  if (!points.empty()) json.NoteValuesWritten();
  json.Close(']');
}

}  // namespace

void WriteReportJson(const CalibrationReport& report, std::ostream& out) {
  BufferedOutput output(out);
  JsonWriter json(output);
  json.Open('{');
  json.Field("model");
  json.String(ModelName(report.model));
  json.Field("constants");
  json.NumberArray(report.constants);
  json.Field("fitted");
  json.Boolean(report.fitted);
  json.Field("points");
  PointArray(json, report.points, output);
  json.Field("stdDev");
  json.Number(report.stdDev);
  json.Field("stdDevPpm");
  json.Number(report.stdDevPpm);
  json.Field("stdDevPpmUnbiased");
  json.Number(report.stdDevPpmUnbiased);
  json.Field("degreesOfFreedomUsed");
  json.Unsigned(report.degreesOfFreedomUsed);
  json.Field("chain");
  json.StringArray(report.chain);
  json.Close('}');
  output.Append('\n');
  output.Flush();
}

std::string FormatReportJson(const CalibrationReport& report) {
  std::ostringstream text;
  WriteReportJson(report, text);
  return text.str();
}

}  // namespace Tavix::Host
