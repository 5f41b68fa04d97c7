// MzmlSpectrumScan: the spectra cut from a document's bytes give what MzmlReader gives (MSn
// spectra by their header), and every document where the cut is not sound is refused.
#include "host/io/mzml/MzmlSpectrumScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "MzmlSamples.h"
#include "host/HostTestSupport.h"
#include "host/io/ByteSource.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Testing {
namespace {

// Runs the scan to its end, so a failure that shows only late in the document still comes out. An
// exception passes to the caller, and the spectra collected until then are lost.
std::vector<MzmlRecord> Cut(const std::string& text) {
  SeekableTextSource source(text);
  MzmlSpectrumScan scan(source, "sample.mzML");
  std::vector<MzmlRecord> spectra;
  MzmlRecord spectrum;
  while (scan.Next(spectrum)) spectra.push_back(spectrum);
  return spectra;
}

// The reference result for the same text. It asks for spectra only, as the cut yields no
// chromatograms to compare.
std::vector<MzmlRecord> ReadSpectra(const std::string& text) {
  TextByteSource source(text);
  MzmlReader reader(source, "sample.mzML");
  std::vector<MzmlRecord> spectra;
  MzmlRecord spectrum;
  while (reader.NextSpectrum(spectrum)) spectra.push_back(spectrum);
  return spectra;
}

/// The cut's spectra are the reader's: the same ids, indices and MS levels, and for each one
/// not given by its header alone the same time, precursors and arrays.
void ExpectCutAsRead(const std::string& text, std::size_t expectedByHeader) {
  const std::vector<MzmlRecord> read = ReadSpectra(text);
  const std::vector<MzmlRecord> cut = Cut(text);
  // A fatal check: it leaves the function on a mismatch, which keeps the indexing of `cut` below
  // in range.
  ASSERT_EQ(cut.size(), read.size());
  std::size_t byHeader = 0;
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(read[i].id);
    EXPECT_EQ(cut[i].id, read[i].id);
    EXPECT_EQ(cut[i].index, read[i].index);
    EXPECT_EQ(cut[i].msLevel, read[i].msLevel);
    // A spectrum counts as given by its header when its level is above 1 and it has no arrays
    // although the reader found some. An MS1 spectrum that lost its arrays does not match and
    // fails at the array count below.
    if (cut[i].msLevel > 1 && cut[i].arrays.empty() && !read[i].arrays.empty()) {
      ++byHeader;
      continue;
    }
    EXPECT_EQ(cut[i].retentionTimeSeconds, read[i].retentionTimeSeconds);
    EXPECT_EQ(cut[i].precursors.size(), read[i].precursors.size());
    ASSERT_EQ(cut[i].arrays.size(), read[i].arrays.size());
    // Exact comparison is meant: both sides decode the same text, so no rounding may come between
    // them.
    for (std::size_t a = 0; a < read[i].arrays.size(); ++a) {
      EXPECT_EQ(cut[i].arrays[a].kind, read[i].arrays[a].kind);
      EXPECT_EQ(cut[i].arrays[a].values, read[i].arrays[a].values);
    }
  }
  // Without this count, a scan that read each MSn spectrum whole would pass as well, and the
  // shortcut would go untested.
  EXPECT_EQ(byHeader, expectedByHeader);
}

const std::vector<double> kMz = {100.125, 250.5, 999.999999, 1500.0};
const std::vector<double> kIntensity = {10.0, 0.0, 3.5, 1e6};

/// MS1, MS2, MS1, MS2 (compressed, with a precursor), and an MS1 spectrum last.
std::vector<SampleRecord> AlternatingRun() {
  std::vector<SampleRecord> spectra;
  for (int i = 0; i < 5; ++i) {
    // Even i gives MS1, so scan=1, 3 and 5 are MS1 and scan=2 and 4 are MS2. Ids count from 1 and
    // indices from 0: scan=3 has index 2.
    const bool ms1 = i % 2 == 0;
    spectra.push_back(SampleRecord{
        "scan=" + std::to_string(i + 1),
        {MzArray(kMz, MzmlPrecision::kFloat64, !ms1), IntensityArray(kIntensity)},
        SpectrumParams(ms1 ? 1 : 2, 0.1 * i) + (ms1 ? "" : PrecursorXml(622.25, 622.0291))});
  }
  return spectra;
}

TEST(MzmlSpectrumScanTest, GivesTheReadersSpectraWithMsnByTheirHeaderInPlainAndIndexedRuns) {
  const SampleRecord chromatogram{"TIC", {TimeArray({1.0, 2.0}), IntensityArray({5.0, 6.0})}};
  // The 2 stands for scan=2 and scan=4, the MS2 spectra. The chromatogram behind them must not
  // appear as a sixth spectrum.
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "plain");
    ExpectCutAsRead(MakeMzml(AlternatingRun(), {chromatogram}, indexed), 2);
  }
}

/// `text` with the first `from` after `after` replaced by `to`.
std::string Edited(std::string text, const std::string& after, const std::string& from,
                   const std::string& to) {
  // If `after` is missing, the inner search gives npos and the outer one then finds nothing
  // either, so the one check covers both. The replace would then throw, which ends the test and
  // does not let it go on with an unedited text.
  const std::size_t at = text.find(from, text.find(after));
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// Each case edits only scan=2, so one spectrum, scan=4, is still given by its header. In the first
// case the reader reports level 1 for scan=2 and the cut must agree. In the second the reference
// stands for the same space, so the meaning stays and only the bytes differ.
TEST(MzmlSpectrumScanTest, AnMsnSpectrumWhoseLevelMayBeStatedOtherwiseIsReadWhole) {
  const std::string run = MakeMzml(AlternatingRun(), {}, false);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      // The reader takes the last of two levels: the header's first one is not enough.
      {"a second level later in the record",
       Edited(run, "id=\"scan=2\"", "<scanList",
              "<cvParam cvRef=\"MS\" accession=\"MS:1000511\" name=\"ms level\" "
              "value=\"1\"/><scanList")},
      {"a character reference in the record",
       Edited(run, "id=\"scan=2\"", "name=\"no combination\"", "name=\"no&#32;combination\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectCutAsRead(c.text, 1);
  }
}

/// `text` without the line that holds `part`.
std::string WithoutLine(std::string text, const std::string& part) {
  const std::size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << part;
  // For a part on the first line rfind gives npos, and npos + 1 is 0, the start of the text.
  const std::size_t begin = text.rfind('\n', at) + 1;
  return text.erase(begin, text.find('\n', at) + 1 - begin);
}

/// The message the cut of `text` fails with; empty when it does not fail.
std::string CutFailure(const std::string& text) {
  // Only DataError counts as a refusal; another exception passes through and fails the test.
  try {
    Cut(text);
  } catch (const DataError& error) {
    return error.what();
  }
  return "";
}

TEST(MzmlSpectrumScanTest, RefusesEveryDocumentWhereCuttingAtStartTagsOrTheIndexIsNotSound) {
  const std::string plain = MakeMzml(AlternatingRun(), {}, false);
  const std::string indexed = MakeMzml(AlternatingRun(), {}, true);
  // The position of the "<" is the number the index holds for scan=3. Enclosed in ">" and "<" in
  // the edit below, it matches that whole entry and not part of a longer number.
  const std::string offsetOfScan3 = std::to_string(indexed.find("<spectrum index=\"2\""));
  const std::string group =
      "<referenceableParamGroupList count=\"1\"><referenceableParamGroup id=\"g\">"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000514\" name=\"m/z array\"/>"
      "</referenceableParamGroup></referenceableParamGroupList>\n";
  // Each case changes one thing in a document that is otherwise accepted. The first argument after
  // the text anchors the search: "<spectrum " looked for after the id of scan=2 finds the start
  // tag of scan=3, so that comment lies between the two. The param group case needs two edits, the
  // group in the header and a reference to it in scan=3.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a comment between spectra",
       Edited(plain, "id=\"scan=2\"", "<spectrum ", "<!-- <spectrum id=\"x\"> --><spectrum ")},
      {"a CDATA section in a spectrum",
       Edited(plain, "id=\"scan=2\"", "<scanList",
              "<userParam name=\"n\"/><![CDATA[<spectrum ]]><scanList")},
      {"a processing instruction in a spectrum",
       Edited(plain, "id=\"scan=1\"", "<scanList", "<?note x?><scanList")},
      {"a comment before the spectra", Edited(plain, "<mzML", "<run", "<!-- run --><run")},
      {"a document type declaration",
       Edited(plain, "<?xml", "<mzML", "<!DOCTYPE mzML [<!ATTLIST spectrum x CDATA \"1\">]><mzML")},
      {"an encoding other than UTF-8", Edited(plain, "<?xml", "utf-8", "ISO-8859-1")},
      {"an index offset one byte off",
       Edited(indexed, "<indexList", ">" + offsetOfScan3 + "<",
              ">" + std::to_string(std::stoull(offsetOfScan3) + 1) + "<")},
      {"an index entry naming another spectrum",
       Edited(indexed, "<indexList", "idRef=\"scan=3\"", "idRef=\"scan=9\"")},
      {"an index that leaves a spectrum out", WithoutLine(indexed, "<offset idRef=\"scan=5\">")},
      {"an MS1 spectrum whose array refers to a param group of the header",
       Edited(Edited(plain, "<mzML", "<softwareList", group + "<softwareList"), "id=\"scan=3\"",
              "<cvParam cvRef=\"MS\" accession=\"MS:1000523\"",
              "<referenceableParamGroupRef ref=\"g\"/><cvParam cvRef=\"MS\" "
              "accession=\"MS:1000523\"")},
      {"a spectrum list that does not end", plain.substr(0, plain.find("</spectrumList>"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(CutFailure(c.text), "");
  }
  // The control: the unedited indexed document passes, so the refusals above come from the edits
  // and not from the sample.
  EXPECT_EQ(CutFailure(indexed), "");
}

}  // namespace
}  // namespace Tavix::Host::Testing
