// The calibration-points file: CSV with the header "raw,reference", one point per line.
#include "host/PointsFile.h"

#include "host/CsvTable.h"
#include "host/InputFile.h"
#include "host/NumberText.h"

namespace Tavix::Host {

namespace {

// Shared by both readers so that they accept the same header. With a single form, their row
// callbacks ignore the form index.
const std::initializer_list<CsvHeader> kPointsHeaders = {{"raw", "reference"}};
constexpr const char* kPointsNoun = "points";

CalibrationPoint ReadPoint(const CsvTableReader& table, const CsvFields& fields) {
  // The field count is checked first because the lines below index fields 0 and 1.
  table.ExpectColumns(fields);
  CalibrationPoint point;
  point.line = table.LineNumber();
  point.raw = table.Number(fields, 0, "raw value");
  point.referenceMass = table.Number(fields, 1, "reference mass");
  // Written as a negated comparison so that NaN would be refused along with zero and negatives;
  // the ppm error later divides by this mass.
  if (!(point.referenceMass > 0.0)) {
    table.Fail("the reference mass " + QuoteForMessage(fields.field[1]) + " is not positive");
  }
  return point;
}

}  // namespace

std::vector<CalibrationPoint> ReadPoints(ByteSource& source, const std::string& sourceName) {
  return ReadCsvRows<CalibrationPoint>(source, sourceName, kPointsHeaders, kPointsNoun,
                                       CsvColumns::kNumbers,
                                       [](const CsvTableReader& table, const CsvFields& fields,
                                          std::size_t) { return ReadPoint(table, fields); });
}

PointTable ReadPointTable(ByteSource& source, const std::string& sourceName) {
  PointTable points;
  ReadCsvTable(
      source, sourceName, kPointsHeaders, kPointsNoun, CsvColumns::kNumbers,
      [&](const CsvTableReader& table, const CsvFields& fields, std::size_t) {
        // Using the same ReadPoint keeps checks and messages equal to those of ReadPoints; the
        // record lives only until its values are in the columns.
        const CalibrationPoint point = ReadPoint(table, fields);
        points.AddRead(point.raw, point.referenceMass, point.line);
      },
      [&] { points = PointTable(); });
  return points;
}

// Text in memory takes the same path as a file, so both follow the same rules.
std::vector<CalibrationPoint> ParsePoints(std::string_view text, const std::string& sourceName) {
  TextByteSource source(text);
  return ReadPoints(source, sourceName);
}

std::vector<CalibrationPoint> ReadPointsFile(const std::string& path) {
  InputFile file(path);
  return ReadPoints(file, file.Name());
}

// The masses and errors columns stay empty in the result, so its points read 0 for both until the
// report computes them.
PointTable ReadPointTableFile(const std::string& path) {
  InputFile file(path);
  return ReadPointTable(file, file.Name());
}

}  // namespace Tavix::Host
