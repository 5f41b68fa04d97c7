// The calibration-points file: CSV with the header "raw,reference", one point per line.
#include "host/report/PointsFile.h"

#include "host/io/InputFile.h"
#include "host/report/PointsReading.h"

namespace Tavix::Host {

std::vector<CalibrationPoint> ReadPoints(ByteSource& source, const std::string& sourceName) {
  return ReadPointsWithPlan(source, sourceName, DefaultPointsReadingPlan());
}

PointTable ReadPointTable(ByteSource& source, const std::string& sourceName) {
  return ReadPointTableWithPlan(source, sourceName, DefaultPointsReadingPlan());
}

std::vector<CalibrationPoint> ParsePoints(std::string_view text, const std::string& sourceName) {
  TextByteSource source(text);
  return ReadPoints(source, sourceName);
}

std::vector<CalibrationPoint> ReadPointsFile(const std::string& path) {
  InputFile file(path);
  return ReadPoints(file, file.Name());
}

PointTable ReadPointTableFile(const std::string& path) {
  InputFile file(path);
  return ReadPointTable(file, file.Name());
}

}  // namespace Tavix::Host
