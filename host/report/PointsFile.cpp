// The calibration-points file read from a path (the reading itself: PointsReading.cpp).
#include "host/report/PointsFile.h"

#include "host/io/InputFile.h"

namespace Tavix::Host {

PointTable ReadPoints(const std::string& path) {
  InputFile file(path);
  return ReadPoints(file, file.Name());
}

}  // namespace Tavix::Host
