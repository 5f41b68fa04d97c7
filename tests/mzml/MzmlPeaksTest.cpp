// Tests of the peaks a calibration takes from mzML: one spectrum by position or id, or all of
// them merged, and what is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MzmlSamples.h"
#include "host/HostTestSupport.h"
#include "host/calibrate/MzmlPeaks.h"
#include "host/io/ByteSource.h"
#include "host/io/InputFile.h"
#include "host/io/PeekedSource.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Testing {
namespace {

using ::testing::HasSubstr;

const std::vector<double> kTimes = {16402.615543, 27025.544626, 37524.689458};
/// The second scan's flight times: each 1 ppm later, within the merging distance.
constexpr double kLater = 1.0 + 1e-6;

std::string TwoScans() {
  std::vector<double> later;
  for (double t : kTimes) later.push_back(t * kLater);
  return MakeMzml(
      {SampleRecord{"scan=1", {FlightTimeArray(kTimes), IntensityArray({100, 100, 100})}},
       SampleRecord{"scan=2", {FlightTimeArray(later), IntensityArray({300, 300, 300})}}},
      {}, true);
}

std::vector<Peak> Read(const std::string& text, const std::string& spectrum,
                       bool inMzArray = false) {
  TextByteSource source(text);
  return ReadMzmlPeaks(source, "cal.mzML", MzmlPeakSelection{spectrum, inMzArray});
}

std::string Failure(const std::string& text, const std::string& spectrum, bool inMzArray = false) {
  try {
    Read(text, spectrum, inMzArray);
  } catch (const DataError& error) {
    return error.what();
  }
  return "";
}

TEST(MzmlPeaksTest, TakesTheFirstSpectrumOrTheOneAtAPositionOrWithAnId) {
  const std::string text = TwoScans();
  const std::vector<Peak> first = Read(text, "");
  ASSERT_EQ(first.size(), 3u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].raw, kTimes[i]);
    EXPECT_EQ(first[i].intensity, 100.0);
    EXPECT_EQ(first[i].line, i + 1);
  }
  for (const char* second : {"1", "scan=2"}) {
    const std::vector<Peak> peaks = Read(text, second);
    ASSERT_EQ(peaks.size(), 3u) << second;
    EXPECT_EQ(peaks[0].raw, kTimes[0] * kLater) << second;
    EXPECT_EQ(peaks[0].intensity, 300.0) << second;
  }
}

TEST(MzmlPeaksTest, AllMergesPeaksOfOneIonAcrossSpectraByIntensityWeight) {
  const std::vector<Peak> merged = Read(TwoScans(), kAllSpectra);
  ASSERT_EQ(merged.size(), 3u);
  for (std::size_t i = 0; i < merged.size(); ++i) {
    const double expected = (100.0 * kTimes[i] + 300.0 * (kTimes[i] * kLater)) / 400.0;
    EXPECT_DOUBLE_EQ(merged[i].raw, expected) << i;
    EXPECT_EQ(merged[i].intensity, 400.0);
    EXPECT_EQ(merged[i].line, i + 1);
  }
  // Peaks farther apart than the merging distance stay two.
  const std::string apart = MakeMzml(
      {SampleRecord{"a", {FlightTimeArray({20000.0}), IntensityArray({1})}},
       SampleRecord{"b", {FlightTimeArray({20000.0 * (1.0 + 10e-6)}), IntensityArray({1})}}},
      {}, false);
  EXPECT_EQ(Read(apart, kAllSpectra).size(), 2u);
}

TEST(MzmlPeaksTest, NamesTheSpectrumThatIsMissingOrHasNoFlightTimes) {
  const std::string text = TwoScans();
  EXPECT_THAT(Failure(text, "5"),
              HasSubstr("cal.mzML: there is no spectrum 5 (the file holds 2, counted from 0)"));
  EXPECT_THAT(Failure(text, "scan=9"), HasSubstr("cal.mzML: no spectrum has the id 'scan=9'"));
  const std::string mzOnly = MakeMzml({SampleRecord{"m1", {MzArray({100.0, 200.0})}}}, {}, false);
  EXPECT_THAT(Failure(mzOnly, ""),
              HasSubstr("cal.mzML: spectrum 'm1' (index 0) has no flight times: no non-standard "
                        "data array 'flight time'"));
  // With the convention of flight times in the m/z array, the m/z array is read as flight times.
  TextByteSource source(mzOnly);
  const std::vector<Peak> peaks = ReadMzmlPeaks(source, "cal.mzML", MzmlPeakSelection{"", true});
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[1].raw, 200.0);
  EXPECT_TRUE(std::isnan(peaks[1].intensity));
  const std::string negative = MakeMzml(
      {SampleRecord{"n1", {FlightTimeArray({20000.0}), IntensityArray({-1.0})}}}, {}, false);
  EXPECT_THAT(
      Failure(negative, ""),
      HasSubstr("spectrum 'n1' (index 0): peak 1: the intensity -1 is not a finite number >= 0"));
}

}  // namespace
}  // namespace Tavix::Host::Testing

namespace Tavix::Host::Testing {
namespace {

/// Two indexed scans whose first has an m/z array that is not base64: reading front to back
/// fails at it; the index leads past it.
std::string FirstScanDamaged() {
  SampleArray damaged = MzArray({1.0, 2.0});
  damaged.text = "!!!!!!!!";
  return MakeMzml({SampleRecord{"scan=1", {FlightTimeArray({1.0, 2.0}), damaged}},
                   SampleRecord{"scan=2", {FlightTimeArray(kTimes), IntensityArray({1, 2, 3})}}},
                  {}, true);
}

std::vector<Peak> ReadFile(const std::string& path, const std::string& spectrum) {
  InputFile file(path);
  PeekedSource input(file, kFormatSniffBytes);
  return ReadMzmlPeaks(input, file.Name(), MzmlPeakSelection{spectrum, false});
}

TEST(MzmlPeaksTest, AnIndexedFileIsReadThroughItsIndexWithoutTheSpectraBefore) {
  ScopedTempDir dir;
  const std::string path = dir.Write("indexed.mzML", FirstScanDamaged());
  for (const char* second : {"scan=2", "1"}) {
    const std::vector<Peak> peaks = ReadFile(path, second);
    ASSERT_EQ(peaks.size(), 3u) << second;
    EXPECT_EQ(peaks[2].raw, kTimes[2]) << second;
  }
  // The damaged spectrum itself is still refused, by the index's way too.
  try {
    ReadFile(path, "scan=1");
    ADD_FAILURE() << "the damaged spectrum was read";
  } catch (const DataError& error) {
    EXPECT_THAT(error.what(),
                HasSubstr("spectrum 'scan=1' (index 0): the m/z array is not valid base64"));
  }
  // A source that cannot seek (a pipe) is read front to back, and meets the damage first.
  EXPECT_THAT(Failure(FirstScanDamaged(), "scan=2"), HasSubstr("spectrum 'scan=1' (index 0)"));
}

TEST(MzmlPeaksTest, AnIndexThatLeadsElsewhereIsPassedOverForTheFileFrontToBack) {
  std::string text = TwoScans();
  // Every offset of the index one byte off: it points at no spectrum's start tag.
  const std::size_t list = text.find("<indexList");
  for (std::size_t at = text.find("<offset idRef=", list); at != std::string::npos;
       at = text.find("<offset idRef=", at + 1)) {
    const std::size_t digit = text.find('>', at) + 1;
    text[digit] = text[digit] == '9' ? '8' : static_cast<char>(text[digit] + 1);
  }
  ScopedTempDir dir;
  const std::string path = dir.Write("misindexed.mzML", text);
  const std::vector<Peak> peaks = ReadFile(path, "scan=2");
  ASSERT_EQ(peaks.size(), 3u);
  EXPECT_EQ(peaks[0].raw, kTimes[0] * kLater);
}

}  // namespace
}  // namespace Tavix::Host::Testing
