// Tests of the mzML writer: what it changes, that everything else is the input's bytes in the
// input's order, and the index and checksum of an indexed output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MzmlChecks.h"
#include "MzmlSamples.h"
#include "host/io/ByteSource.h"
#include "host/io/InputFile.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/io/mzml/MzmlWriter.h"
#include "host/io/mzml/Sha1.h"

namespace Tavix::Host::Testing {
namespace {

using ::testing::HasSubstr;

// The command holds quotes and an ampersand on purpose, so that a test can see them escaped in the
// output's attribute.
MzmlProcessing Processing() {
  MzmlProcessing processing;
  processing.softwareVersion = "2.1.73.0";
  processing.userParams = {{"tavix-calib model", "mz"},
                           {"tavix-calib command", "apply --x \"a&b\""}};
  return processing;
}

/// Reads `source` and writes it again, with `change` applied to each record first.
template <class Change>
std::string Rewrite(ByteSource& source, Change change) {
  // The writer is set up on the reader before the first record is read, and finished after the
  // last one. The byte count is compared after Finish, so that it includes whatever Finish itself
  // puts out.
  MzmlReader reader(source, "in.mzML");
  std::ostringstream out;
  MzmlWriter writer(reader, out, Processing());
  MzmlRecord record;
  while (reader.Next(record)) {
    // A false result skips only the Write call, not the record: the first test below expects
    // records passed over in this way to be in the output all the same.
    if (change(record)) writer.Write(record);
  }
  writer.Finish();
  EXPECT_EQ(writer.BytesWritten(), out.str().size());
  return out.str();
}

template <class Change>
std::string Rewrite(const std::string& text, Change change) {
  TextByteSource source(text);
  return Rewrite(source, change);
}

// Uses Next and not NextSpectrum, so chromatograms would be among the records too; the tests that
// index into the result use inputs without any.
std::vector<MzmlRecord> ReadAll(const std::string& text) {
  TextByteSource source(text);
  MzmlReader reader(source, "out.mzML");
  std::vector<MzmlRecord> records;
  MzmlRecord record;
  while (reader.Next(record)) records.push_back(record);
  return records;
}

const std::vector<double> kMz = {100.125, 250.5, 999.999999, 1500.0};
const std::vector<double> kIntensity = {10.0, 0.0, 3.5, 1e6};

// Between them the four arrays cover each pairing of precision and compression: m/z as plain
// 64-bit and zlib 32-bit, intensity as plain 32-bit and zlib 64-bit. Only the second spectrum has
// a precursor.
std::vector<SampleRecord> Spectra() {
  return {
      SampleRecord{"scan=1", {MzArray(kMz), IntensityArray(kIntensity)}, SpectrumParams(1, 1.5)},
      SampleRecord{"scan=2",
                   {MzArray(kMz, MzmlPrecision::kFloat32, true),
                    IntensityArray(kIntensity, MzmlPrecision::kFloat64, true)},
                   SpectrumParams(2, 1.75) + PrecursorXml(622.25, 622.0291)}};
}

/// `text` without the lines the writer adds to the header, and with the spectrum list's
/// default processing as it was: what must equal the input when nothing else changed.
std::string WithoutAddedHeader(std::string text) {
  for (const char* added :
       {"    <software id=\"tavix-calib\"", "    <dataProcessing id=\"tavix_calib"}) {
    const std::size_t begin = text.find(added);
    // An element that is not there is passed over; the comparison with the input then decides
    // whether the text is right.
    if (begin == std::string::npos) continue;
    // Index 5 is the first letter of the tag name, after four spaces and the "<": 's' for
    // software, 'd' for dataProcessing. Changing the indentation in the two strings above would
    // break this choice.
    const char* closing = added[5] == 's' ? "</software>\n" : "</dataProcessing>\n";
    // Searching from `begin` finds the added element's own end tag and not that of an element
    // before it.
    const std::size_t end = text.find(closing, begin) + std::strlen(closing);
    text.erase(begin, end - begin);
  }
  // These replacements fit inputs made by MakeMzml, which has one software, one dataProcessing and
  // "conversion" as the default. Another input would need other values put back.
  text = std::regex_replace(text,
                            std::regex("defaultDataProcessingRef=\"tavix_calib_mz_calibration\""),
                            "defaultDataProcessingRef=\"conversion\"");
  text = std::regex_replace(text, std::regex("<softwareList count=\"2\">"),
                            "<softwareList count=\"1\">");
  text = std::regex_replace(text, std::regex("<dataProcessingList count=\"2\">"),
                            "<dataProcessingList count=\"1\">");
  return text;
}

TEST(MzmlWriterTest, UnchangedRecordsAreCopiedByteForByteAroundTheAddedProcessing) {
  // Plain and not indexed, because the added header moves the records: the offsets and the
  // checksum of an index would rightly differ from the input's.
  const std::string input = MakeMzml(Spectra(), {SampleRecord{"TIC", {TimeArray({1, 2})}}}, false);
  // Writing a record without changing it and not writing it at all must give the same bytes.
  for (const bool writeThem : {false, true}) {
    const std::string output = Rewrite(input, [&](MzmlRecord&) { return writeThem; });
    EXPECT_EQ(WithoutAddedHeader(output), input);
    EXPECT_THAT(output, HasSubstr("<softwareList count=\"2\">"));
    EXPECT_THAT(output, HasSubstr("<software id=\"tavix-calib\" version=\"2.1.73.0\">"));
    EXPECT_THAT(output, HasSubstr("<dataProcessingList count=\"2\">"));
    EXPECT_THAT(
        output,
        HasSubstr(
            "<spectrumList count=\"2\" defaultDataProcessingRef=\"tavix_calib_mz_calibration\">"));
    // The spectra's own processing comes first, then the calibration, with the command escaped.
    const std::size_t conversion =
        output.find("MS:1000544", output.find("<dataProcessing id=\"tavix_calib"));
    const std::size_t calibration =
        output.find("accession=\"MS:1001485\" name=\"m/z calibration\"");
    // The input's own dataProcessing holds the same conversion accession earlier in the text, so
    // the search for it starts at the added element. From the top it would find the earlier one,
    // and the order would hold whatever the added element contained.
    EXPECT_LT(conversion, calibration);
    // The copied conversion step keeps order 0, so the calibration follows as 1.
    EXPECT_THAT(output, HasSubstr("<processingMethod order=\"1\" softwareRef=\"tavix-calib\">"));
    EXPECT_THAT(output, HasSubstr("value=\"apply --x &quot;a&amp;b&quot;\""));
    // Chromatograms keep their own default processing.
    EXPECT_THAT(
        output,
        HasSubstr("<chromatogramList count=\"1\" defaultDataProcessingRef=\"conversion\">"));
  }
}

TEST(MzmlWriterTest, ReplacedArraysAndPrecursorsChangeAndKeepPrecisionAndCompression) {
  const std::string input = MakeMzml(Spectra(), {}, true);
  const std::string output = Rewrite(input, [](MzmlRecord& record) {
    // Only the m/z arrays are altered and flagged; the intensities are left alone so that the
    // checks below can show they come through with the same values.
    for (MzmlBinaryArray& array : record.arrays) {
      if (array.kind != MzmlArrayKind::kMz) continue;
      for (double& mz : array.values) mz *= 1.001;
      array.replaced = true;
    }
    for (MzmlPrecursor& precursor : record.precursors) {
      // Only scan=2 has a precursor, and PrecursorXml gives it both an isolation target and a
      // selected ion, so the access needs no test for absence. For scan=1 the loop does not run.
      precursor.isolationTarget->value = 700.5;
      precursor.selectedIonMz[0].value = std::nan("");
    }
    return true;
  });
  // The old values are read back from the input and not taken from kMz, since the second spectrum
  // holds them as 32-bit floats: there 999.999999 has already become 1000.
  const std::vector<MzmlRecord> before = ReadAll(input);
  const std::vector<MzmlRecord> after = ReadAll(output);
  ASSERT_EQ(after.size(), 2u);
  for (std::size_t i = 0; i < after.size(); ++i) {
    const MzmlBinaryArray* mz = after[i].FindArray(MzmlArrayKind::kMz);
    const MzmlBinaryArray* old = before[i].FindArray(MzmlArrayKind::kMz);
    EXPECT_EQ(mz->precision, old->precision);
    EXPECT_EQ(mz->compression, old->compression);
    for (std::size_t k = 0; k < kMz.size(); ++k) {
      const double expected = old->values[k] * 1.001;
      // The product is formed in double and narrowed once, as storing it in a 32-bit array does.
      // Comparing with the unrounded product would fail for the second spectrum.
      EXPECT_EQ(mz->values[k], mz->precision == MzmlPrecision::kFloat32
                                   ? static_cast<double>(static_cast<float>(expected))
                                   : expected);
    }
    EXPECT_EQ(after[i].FindArray(MzmlArrayKind::kIntensity)->values,
              before[i].FindArray(MzmlArrayKind::kIntensity)->values);
    EXPECT_EQ(after[i].retentionTimeSeconds, before[i].retentionTimeSeconds);
  }
  EXPECT_EQ(after[1].precursors[0].isolationTarget->value, 700.5);
  // "NaN" is the spelling XML Schema gives for a double; the "nan" that C++ streams usually print
  // would not be valid there.
  EXPECT_THAT(output, HasSubstr("name=\"selected ion m/z\" value=\"NaN\""));
  EXPECT_EQ(CheckIndex(output), 2u);
}

TEST(MzmlWriterTest, AnAddedArrayComesFirstAndTheListCountGrows) {
  const std::string input =
      MakeMzml({SampleRecord{"s1", {FlightTimeArray({16000.5, 27000.25}), IntensityArray({1, 2})}}},
               {}, true);
  const std::string output = Rewrite(input, [](MzmlRecord& record) {
    // A copy, so that the times stay usable whatever AddArray does to the record's list of arrays.
    const MzmlBinaryArray times = *record.FindArray(MzmlArrayKind::kFlightTime);
    MzmlBinaryArray& mz =
        record.AddArray(MzmlArrayKind::kMz, times.precision, MzmlCompression::kZlib);
    for (double t : times.values) mz.values.push_back(t / 100.0);
    return true;
  });
  EXPECT_THAT(output, HasSubstr("<binaryDataArrayList count=\"3\">"));
  const std::vector<MzmlRecord> records = ReadAll(output);
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].arrays.size(), 3u);
  EXPECT_EQ(records[0].arrays[0].kind, MzmlArrayKind::kMz);
  EXPECT_EQ(records[0].arrays[0].compression, MzmlCompression::kZlib);
  // Exact equality holds: 16000.5 and 27000.25 have exact doubles, and dividing by 100 rounds to
  // the double nearest 160.005 and 270.0025, which is what the literals are. The new array takes
  // the 64-bit precision of the flight times, so nothing is narrowed on the way.
  EXPECT_EQ(records[0].arrays[0].values, (std::vector<double>{160.005, 270.0025}));
  EXPECT_EQ(records[0].arrays[1].kind, MzmlArrayKind::kFlightTime);
  EXPECT_EQ(CheckIndex(output), 1u);
}

TEST(MzmlWriterTest, IdsAlreadyTakenAreNotReused) {
  std::string input = MakeMzml(Spectra(), {}, false);
  // The numbers 16 and 25 are the lengths of the two searched strings, quotes included. The id and
  // the reference to it are renamed together, so the input stays consistent and already uses the
  // id the writer would choose.
  input.replace(input.find("id=\"acquisition\""), 16, "id=\"tavix-calib\"");
  input.replace(input.find("softwareRef=\"acquisition\""), 25, "softwareRef=\"tavix-calib\"");
  const std::string output = Rewrite(input, [](MzmlRecord&) { return true; });
  EXPECT_THAT(output, HasSubstr("<software id=\"tavix-calib_2\""));
  // The added processing must refer to the new id; with the old one it would point at the input's
  // own software.
  EXPECT_THAT(output, HasSubstr("softwareRef=\"tavix-calib_2\""));
}

}  // namespace
}  // namespace Tavix::Host::Testing
