// The peaks file: observed flight times, with or without their intensities.
#include "host/PeaksFile.h"

#include <limits>

#include "host/CsvTable.h"
#include "host/InputFile.h"
#include "host/NumberText.h"

namespace Tavix::Host {
namespace {

/// Which header the file has.
enum PeaksForm : std::size_t { kRawOnly = 0, kRawAndIntensity = 1 };

}  // namespace

std::vector<Peak> ReadPeaks(ByteSource& source, const std::string& sourceName) {
  // The order of the two headers must match PeaksForm: `form` is compared with its values to
  // decide whether a field 1 exists to be read.
  return ReadCsvRows<Peak>(
      source, sourceName, {{"raw"}, {"raw", "intensity"}}, "peaks", CsvColumns::kNumbers,
      [](const CsvTableReader& table, const CsvFields& fields, std::size_t form) {
        table.ExpectColumns(fields);
        // Intensity starts as NaN and keeps it under the header "raw" alone, so a missing column
        // stays distinct from a measured 0.
        Peak peak{table.Number(fields, 0, "raw value"), std::numeric_limits<double>::quiet_NaN(),
                  table.LineNumber()};
        if (form == kRawAndIntensity) {
          peak.intensity = table.Number(fields, 1, "intensity");
          // Zero is accepted: "0" gives a peak, "-0.5" stops the reading with an error.
          if (peak.intensity < 0.0) {
            table.Fail("the intensity " + QuoteForMessage(fields.field[1]) + " is negative");
          }
        }
        return peak;
      });
}

std::vector<Peak> ReadPeaksFile(const std::string& path) {
  InputFile file(path);
  return ReadPeaks(file, file.Name());
}

}  // namespace Tavix::Host
