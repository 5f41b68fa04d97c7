// The peaks file: observed flight times, with or without their intensities.
#include "host/calibrate/PeaksFile.h"

#include <initializer_list>
#include <limits>

#include "host/io/CsvTable.h"
#include "host/io/InputFile.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// Which header the file has.
enum PeaksForm : std::size_t { kRawOnly = 0, kRawAndIntensity = 1 };

/// The headers of a peaks file, in PeaksForm order.
const std::initializer_list<CsvHeader> kPeaksHeaders = {{"raw"}, {"raw", "intensity"}};
constexpr const char* kPeaksNoun = "peaks";

// Turns one row into a Peak for both ReadPeaks and ReadPeaksInChunks, so the two accept and reject
// the same rows. The column check comes first because the field reads below rely on it.
Peak ReadPeakRow(const CsvTableReader& table, const CsvFields& fields, std::size_t form) {
  table.ExpectColumns(fields);
  Peak peak{table.Number(fields, 0, "raw value"), std::numeric_limits<double>::quiet_NaN(),
            table.LineNumber()};
  // With a raw-only header the intensity keeps the NaN set above.
  if (form == kRawAndIntensity) {
    peak.intensity = table.Number(fields, 1, "intensity");
    if (peak.intensity < 0.0) {
      table.Fail("the intensity " + QuoteForMessage(fields.field[1]) + " is negative");
    }
  }
  return peak;
}

}  // namespace

std::vector<Peak> ReadPeaks(ByteSource& source, const std::string& sourceName) {
  return ReadCsvRows<Peak>(source, sourceName, kPeaksHeaders, kPeaksNoun, CsvColumns::kNumbers,
                           &ReadPeakRow);
}

void ReadPeaksInChunks(ByteSource& source, const std::string& sourceName, std::size_t chunkSize,
                       const std::function<void(const std::vector<Peak>&)>& consume) {
  CsvTableReader table(source, sourceName);
  const std::size_t form = table.ReadHeader(kPeaksHeaders, kPeaksNoun, CsvColumns::kNumbers);
  std::vector<Peak> chunk;
  chunk.reserve(chunkSize);
  CsvFields fields;
  while (table.NextRow(fields)) {
    chunk.push_back(ReadPeakRow(table, fields, form));
    // Tested after each push, so chunkSize must be at least 1: with 0 it never matches and the
    // whole file gathers in one chunk.
    if (chunk.size() == chunkSize) {
      consume(chunk);
      // Clearing keeps the capacity for the next chunk, so `consume` must copy any peaks it wants
      // to keep.
      chunk.clear();
    }
  }
  // Five peaks with chunkSize 2 arrive as 2, 2 and 1; four arrive as 2 and 2, with no empty call.
  if (!chunk.empty()) consume(chunk);
}

std::vector<Peak> ReadPeaksFile(const std::string& path) {
  InputFile file(path);
  return ReadPeaks(file, file.Name());
}

}  // namespace Tavix::Host
