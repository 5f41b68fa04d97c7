// Small mzML documents made to order for the reader and writer tests.
//
//   SampleRecord spectrum{"scan=1", {MzArray({100.5, 200.25}), IntensityArray({10, 20})}};
//   std::string text = MakeMzml({spectrum}, {}, /*indexed=*/true);
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/io/mzml/MzmlRecord.h"

namespace Tavix::Host::Testing {

/// One binary data array of a sample document.
struct SampleArray {
  std::string termXml;  // the array-type cvParam
  MzmlPrecision precision = MzmlPrecision::kFloat64;
  bool zlib = false;
  std::vector<double> values;
  std::optional<std::string> text;           // base64 text in place of the values' own
  std::optional<std::size_t> encodedLength;  // in place of the text's length
  std::string extraXml;                      // further cvParams (a numpress term, ...)
};

SampleArray MzArray(std::vector<double> values, MzmlPrecision precision = MzmlPrecision::kFloat64,
                    bool zlib = false);
SampleArray IntensityArray(std::vector<double> values,
                           MzmlPrecision precision = MzmlPrecision::kFloat32, bool zlib = false);
SampleArray FlightTimeArray(std::vector<double> values,
                            MzmlPrecision precision = MzmlPrecision::kFloat64, bool zlib = false);
SampleArray TimeArray(std::vector<double> values);

/// A spectrum or chromatogram of a sample document.
struct SampleRecord {
  SampleRecord(std::string recordId, std::vector<SampleArray> recordArrays,
               std::string params = std::string())
      : id(std::move(recordId)), arrays(std::move(recordArrays)), paramsXml(std::move(params)) {}

  std::string id;
  std::vector<SampleArray> arrays;
  std::string paramsXml;  // what stands before the binaryDataArrayList (cvParams, scanList, ...)
  std::optional<std::size_t> defaultArrayLength;  // else the first array's size
};

/// A whole mzML 1.1 document with the header every valid one has (cvList, fileDescription,
/// softwareList, instrumentConfigurationList, dataProcessingList), the spectra and the
/// chromatograms; indexed with a correct index and checksum, or plain.
std::string MakeMzml(const std::vector<SampleRecord>& spectra,
                     const std::vector<SampleRecord>& chromatograms, bool indexed);

/// The cvParams and scan of a spectrum: ms level, and a scan start time in minutes.
std::string SpectrumParams(int msLevel, double startTimeMinutes);
/// A precursorList with one precursor: its isolation target and one selected ion's m/z.
std::string PrecursorXml(double isolationTarget, double selectedIonMz);

}  // namespace Tavix::Host::Testing
