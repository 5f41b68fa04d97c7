// Tests of the peaks-file reader: both headers, the shared table rules, and one message per fault.
#include "host/calibrate/PeaksFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::ChunkedSource;
using Testing::ScopedTempDir;

/// Stands for "no intensity column" in the expected peaks.
constexpr double kNone = -1.0;

TEST(PeaksFileTest, ReadsBothHeadersInFileOrder) {
  struct TestCase {
    const char* text;            // whole file
    std::vector<Peak> expected;  // raw, intensity (kNone: NaN), line
  };
  const TestCase kCases[] = {
      // Flight times alone, in any order.
      {"raw\n300.5\n100\n", {{300.5, kNone, 2}, {100.0, kNone, 3}}},
      // With intensities; zero is an intensity.
      {"raw,intensity\n100,5\n200,0\n", {{100.0, 5.0, 2}, {200.0, 0.0, 3}}},
      // The shared rules: comments, blank lines, spaces, BOM, CRLF and CR line ends.
      {"\xEF\xBB\xBF# acquisition 7\r\n raw , intensity \r\n\r\n\t-3 ,1e3 # noise\r4,.5",
       {{-3.0, 1000.0, 4}, {4.0, 0.5, 5}}},
      // A header alone is a file without peaks.
      {"raw\n", {}},
  };
  for (const TestCase& test : kCases) {
    ChunkedSource source(test.text, 3);
    std::vector<Peak> peaks;
    ASSERT_NO_THROW(peaks = ReadPeaks(source, "peaks.csv")) << test.text;
    ASSERT_EQ(peaks.size(), test.expected.size()) << test.text;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      EXPECT_EQ(peaks[i].raw, test.expected[i].raw) << test.text << " peak " << i;
      if (test.expected[i].intensity == kNone) {
        EXPECT_TRUE(std::isnan(peaks[i].intensity)) << test.text << " peak " << i;
      } else {
        EXPECT_EQ(peaks[i].intensity, test.expected[i].intensity) << test.text << " peak " << i;
      }
      EXPECT_EQ(peaks[i].line, test.expected[i].line) << test.text << " peak " << i;
    }
  }
}

TEST(PeaksFileTest, RefusesEveryFaultWithFileLineAndReason) {
  struct TestCase {
    const char* text;     // whole file
    const char* message;  // the whole expected message
  };
  const TestCase kCases[] = {
      {"", "peaks.csv: the file is empty (expected the header 'raw' or 'raw,intensity' and peaks)"},
      // Wrong headers, and data where the header belongs.
      {"raw,reference\n",
       "peaks.csv:1: expected the header 'raw' or 'raw,intensity', found 'raw,reference'"},
      {"intensity,raw\n",
       "peaks.csv:1: expected the header 'raw' or 'raw,intensity', found "
       "'intensity,raw'"},
      {"\n100\n", "peaks.csv:2: expected the header 'raw' or 'raw,intensity', found '100'"},
      // Field counts against the header found.
      {"raw\n100,5\n", "peaks.csv:2: 2 fields where one is expected (raw)"},
      {"raw,intensity\n100\n",
       "peaks.csv:2: the intensity column is missing (expected two fields: raw,intensity)"},
      {"raw,intensity\n100,5,6\n", "peaks.csv:2: 3 fields where two are expected (raw,intensity)"},
      // Fields: missing, no number, not finite, negative intensity.
      {"raw,intensity\n,5\n", "peaks.csv:2: the raw value is missing"},
      {"raw,intensity\n100,\n", "peaks.csv:2: the intensity is missing"},
      {"raw\n1\nabc\n", "peaks.csv:3: the raw value 'abc' is not a number"},
      {"raw\nnan\n", "peaks.csv:2: the raw value 'nan' is not a finite number"},
      {"raw,intensity\n1,inf\n", "peaks.csv:2: the intensity 'inf' is not a finite number"},
      {"raw,intensity\n1,-0.5\n", "peaks.csv:2: the intensity '-0.5' is negative"},
      {"raw,intensity\n1,1e400\n",
       "peaks.csv:2: the intensity '1e400' is out of the range of double-precision numbers"},
  };
  for (const TestCase& test : kCases) {
    ChunkedSource source(test.text, 64);
    try {
      ReadPeaks(source, "peaks.csv");
      ADD_FAILURE() << "accepted: " << test.text;
    } catch (const DataError& error) {
      EXPECT_EQ(std::string(error.what()), test.message) << test.text;
    }
  }
}

TEST(PeaksFileTest, ReadsTheFileItIsGivenAndNamesAMissingOne) {
  const ScopedTempDir temp;
  const std::string path = temp.Write("peaks.csv", "raw,intensity\n16402.6155,1200\n");
  const std::vector<Peak> peaks = ReadPeaksFile(path);
  ASSERT_EQ(peaks.size(), 1U);
  EXPECT_EQ(peaks[0].raw, 16402.6155);
  EXPECT_EQ(peaks[0].intensity, 1200.0);

  const std::string missing = (temp.Path() / "none.csv").string();
  try {
    ReadPeaksFile(missing);
    ADD_FAILURE() << "read " << missing;
  } catch (const DataError& error) {
    EXPECT_EQ(std::string(error.what()),
              missing + ": cannot read the file: No such file or directory");
  }
}

}  // namespace
}  // namespace Tavix::Host
