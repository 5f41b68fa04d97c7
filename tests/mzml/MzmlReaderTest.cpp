// Tests of the streaming mzML reader: what it reads from plain and indexed documents, in any
// chunking of the input, and the one message each kind of damage gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MzmlSamples.h"
#include "host/HostTestSupport.h"
#include "host/io/ByteSource.h"
#include "host/io/mzml/Base64.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/io/mzml/ZlibCodec.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Testing {
namespace {

using ::testing::HasSubstr;

// Checks the streaming reader on documents that MakeMzml builds and that several tests then cut,
// patch or damage as text. Both ReadAll overloads call MzmlReader until Next returns false, one on
// a given ByteSource, the other on a string; ReadFailure turns the DataError of a refused document
// into its message. TwoSpectraOfEveryKind supplies many of the documents, with kMz and kIntensity
// as the values to be read back. These helpers give the reader the name sample.mzML, which is why
// expected messages start with it.
std::vector<MzmlRecord> ReadAll(ByteSource& source) {
  MzmlReader reader(source, "sample.mzML");
  std::vector<MzmlRecord> records;
  MzmlRecord record;
  while (reader.Next(record)) records.push_back(record);
  return records;
}

std::vector<MzmlRecord> ReadAll(const std::string& text) {
  TextByteSource source(text);
  return ReadAll(source);
}

/// The message of the DataError reading `text` throws; empty when it throws none.
std::string ReadFailure(const std::string& text) {
  try {
    // The records are dropped, as only the exception matters here. Another exception type is not
    // caught and fails the test, and the empty result for a document that reads well matches none
    // of the expected messages.
    ReadAll(text);
  } catch (const DataError& error) {
    return error.what();
  }
  return "";
}

// Three of these are exact as 32-bit floats. 999.999999 is not and becomes 1000, since floats just
// below 1000 lie about 6.1e-5 apart, so it tells a 32-bit array from a 64-bit one.
const std::vector<double> kMz = {100.125, 250.5, 999.999999, 1500.0};
const std::vector<double> kIntensity = {10.0, 0.0, 3.5, 1e6};

// scan=1 is an MS1 spectrum with 64-bit arrays; scan=2 is MS2 with a precursor and zlib arrays,
// its m/z in 32 bits. The damage tests rely on this order when they expect 'scan=2' (index 1) in a
// message.
std::vector<SampleRecord> TwoSpectraOfEveryKind() {
  SampleRecord ms1{"scan=1", {MzArray(kMz), IntensityArray(kIntensity)}, SpectrumParams(1, 1.5)};
  SampleRecord ms2{"scan=2",
                   {MzArray(kMz, MzmlPrecision::kFloat32, true),
                    IntensityArray(kIntensity, MzmlPrecision::kFloat64, true)},
                   SpectrumParams(2, 1.75) + PrecursorXml(622.25, 622.0291)};
  return {ms1, ms2};
}

TEST(MzmlReaderTest, ReadsSpectraAndChromatogramsOfPlainAndIndexedDocuments) {
  const SampleRecord tic{"TIC", {TimeArray({0.0, 60.0, 120.0}), IntensityArray({5.0, 6.0, 7.0})}};
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "plain");
    const std::vector<MzmlRecord> records =
        ReadAll(MakeMzml(TwoSpectraOfEveryKind(), {tic}, indexed));
    ASSERT_EQ(records.size(), 3u);
    const MzmlRecord& ms1 = records[0];
    EXPECT_EQ(ms1.kind, MzmlRecordKind::kSpectrum);
    EXPECT_EQ(ms1.id, "scan=1");
    EXPECT_EQ(ms1.index, 0u);
    EXPECT_EQ(ms1.msLevel, 1);
    ASSERT_TRUE(ms1.retentionTimeSeconds);
    EXPECT_EQ(*ms1.retentionTimeSeconds, 90.0);  // 1.5 min
    ASSERT_EQ(ms1.arrays.size(), 2u);
    EXPECT_EQ(ms1.FindArray(MzmlArrayKind::kMz)->values, kMz);
    EXPECT_EQ(ms1.FindArray(MzmlArrayKind::kMz)->precision, MzmlPrecision::kFloat64);
    EXPECT_EQ(ms1.FindArray(MzmlArrayKind::kIntensity)->values, kIntensity);
    EXPECT_TRUE(ms1.precursors.empty());

    const MzmlRecord& ms2 = records[1];
    EXPECT_EQ(ms2.msLevel, 2);
    const MzmlBinaryArray* mz = ms2.FindArray(MzmlArrayKind::kMz);
    ASSERT_NE(mz, nullptr);
    EXPECT_EQ(mz->precision, MzmlPrecision::kFloat32);
    EXPECT_EQ(mz->compression, MzmlCompression::kZlib);
    for (std::size_t i = 0; i < kMz.size(); ++i) {
      EXPECT_EQ(mz->values[i], static_cast<double>(static_cast<float>(kMz[i])));
    }
    ASSERT_EQ(ms2.precursors.size(), 1u);
    ASSERT_TRUE(ms2.precursors[0].isolationTarget);
    EXPECT_EQ(ms2.precursors[0].isolationTarget->value, 622.25);
    ASSERT_EQ(ms2.precursors[0].selectedIonMz.size(), 1u);
    EXPECT_EQ(ms2.precursors[0].selectedIonMz[0].value, 622.0291);

    const MzmlRecord& chromatogram = records[2];
    EXPECT_EQ(chromatogram.kind, MzmlRecordKind::kChromatogram);
    EXPECT_EQ(chromatogram.id, "TIC");
    EXPECT_EQ(chromatogram.FindArray(MzmlArrayKind::kTime)->values,
              (std::vector<double>{0.0, 60.0, 120.0}));
    EXPECT_TRUE(chromatogram.precursors.empty());
  }
}

TEST(MzmlReaderTest, AnyChunkingOfTheInputReadsTheSame) {
  const std::string text = MakeMzml(TwoSpectraOfEveryKind(), {}, true);
  const std::vector<MzmlRecord> whole = ReadAll(text);
  // One byte at a time puts a boundary inside each tag and number; 7 is no multiple of 4, so
  // base64 groups are split at changing places; 4096 takes in many elements at once.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    ChunkedSource source(text, chunk);
    const std::vector<MzmlRecord> records = ReadAll(source);
    ASSERT_EQ(records.size(), whole.size()) << chunk;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].id, whole[i].id) << chunk;
      // The element's span must not depend on the chunks either; a position counted from the start
      // of a chunk would differ here.
      EXPECT_EQ(records[i].element.begin, whole[i].element.begin) << chunk;
      EXPECT_EQ(records[i].element.end, whole[i].element.end) << chunk;
      for (std::size_t a = 0; a < records[i].arrays.size(); ++a) {
        EXPECT_EQ(records[i].arrays[a].values, whole[i].arrays[a].values) << chunk;
      }
    }
  }
}

TEST(MzmlReaderTest, ArraysLongerThanTheReadersBlocksReadWholeInAnyChunking) {
  // Texts of about 530 KB and 270 KB: each spans the ends of the reader's blocks of the file
  // (a quarter MiB), between small spectra.
  std::vector<double> many(400000);
  // No two values are equal, so a block lost, repeated or swapped shows in the comparison. As
  // 64-bit floats the array is 3,200,000 bytes, about 4.27 million base64 characters.
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = 100.0 + 0.001 * static_cast<double>(i);
  std::vector<double> intensities(many.size(), 7.5);
  const std::vector<SampleRecord> spectra = {
      {"small1", {MzArray(kMz)}},
      {"large", {MzArray(many), IntensityArray(intensities, MzmlPrecision::kFloat32)}},
      {"small2", {MzArray(kMz), IntensityArray(kIntensity)}},
  };
  const std::string text = MakeMzml(spectra, {}, true);
  ASSERT_GT(text.size(), std::size_t{3} << 18);
  // The whole text is offered in one read, then 7 bytes at a time. The spectra small1 and small2
  // show that the reader is in step before and after the large arrays.
  for (const std::size_t chunk : {text.size(), std::size_t{7}}) {
    ChunkedSource source(text, chunk);
    const std::vector<MzmlRecord> records = ReadAll(source);
    ASSERT_EQ(records.size(), 3u) << chunk;
    EXPECT_EQ(records[0].arrays[0].values, kMz) << chunk;
    EXPECT_EQ(records[1].FindArray(MzmlArrayKind::kMz)->values, many) << chunk;
    EXPECT_EQ(records[1].FindArray(MzmlArrayKind::kIntensity)->values, intensities) << chunk;
    EXPECT_EQ(records[2].FindArray(MzmlArrayKind::kIntensity)->values, kIntensity) << chunk;
    // Where the large array's text stands in the file: right after its <binary>.
    const MzmlSpan span = records[1].FindArray(MzmlArrayKind::kMz)->binaryText;
    // The span is half open: begin is the first character after the 8 of <binary>, end the first
    // character of </binary>.
    EXPECT_EQ(text.compare(span.begin - 8, 8, "<binary>"), 0) << chunk;
    EXPECT_EQ(text.compare(span.end, 9, "</binary>"), 0) << chunk;
  }
}

TEST(MzmlReaderTest, NextSpectrumSkipsChromatogramsAndFlightTimeArraysAreKnown) {
  const SampleRecord spectrum{"s1", {FlightTimeArray({16402.6, 27025.5}), IntensityArray({1, 2})}};
  const SampleRecord tic{"TIC", {TimeArray({0.0}), IntensityArray({5.0})}};
  const std::string text = MakeMzml({spectrum}, {tic}, false);
  TextByteSource source(text);
  MzmlReader reader(source, "run.mzML");
  MzmlRecord record;
  ASSERT_TRUE(reader.NextSpectrum(record));
  const MzmlBinaryArray* times = record.FindArray(MzmlArrayKind::kFlightTime);
  ASSERT_NE(times, nullptr);
  EXPECT_EQ(times->values, (std::vector<double>{16402.6, 27025.5}));
  EXPECT_EQ(times->unitAccession, "UO:0000150");
  EXPECT_EQ(record.FindArray(MzmlArrayKind::kMz), nullptr);
  // The chromatogram is still ahead, but NextSpectrum passes over it and reports the end.
  EXPECT_FALSE(reader.NextSpectrum(record));
  EXPECT_FALSE(reader.Indexed());
}

TEST(MzmlReaderTest, TellsMzmlFromOtherFilesByItsStart) {
  EXPECT_TRUE(LooksLikeMzml("<?xml version=\"1.0\"?>\n<mzML xmlns=\"x\">"));
  EXPECT_TRUE(
      LooksLikeMzml("\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- made by x -->\n<indexedmzML>"));
  EXPECT_TRUE(LooksLikeMzml(MakeMzml(TwoSpectraOfEveryKind(), {}, true)));
  EXPECT_FALSE(LooksLikeMzml("raw,intensity\n1,2\n"));
  EXPECT_FALSE(LooksLikeMzml("<?xml version=\"1.0\"?>\n<mzXML>"));
  // The element name must match whole: mzMLx starts with mzML but is another element.
  EXPECT_FALSE(LooksLikeMzml("<?xml version=\"1.0\"?>\n<mzMLx>"));
  // Without an XML declaration in front, even the right root element is not taken for mzML.
  EXPECT_FALSE(LooksLikeMzml("<mzML>"));
  EXPECT_FALSE(LooksLikeMzml(""));
}

// Each kind of damage, in the second spectrum of a good document, gets one message that names
// the file, the spectrum and the problem.
TEST(MzmlReaderTest, EachKindOfDamageGetsOneMessageNamingFileSpectrumAndProblem) {
  struct TestCase {
    const char* what;                    // the damage
    void (*damage)(SampleArray& array);  // done to the second spectrum's m/z array
    const char* problem;                 // what the message must say
  };
  // The lambdas capture nothing, so they convert to the plain function pointer of TestCase. The
  // numbers in the messages follow from kMz: four values, three after pop_back. The 8 characters
  // AAAAAAAA decode to 6 bytes, less than one 8-byte value.
  const TestCase kCases[] = {
      {"bad base64", [](SampleArray& a) { a.text = "AAAA*AAA"; }, "is not valid base64"},
      {"markup characters in base64", [](SampleArray& a) { a.text = "AAAA>AA'"; },
       "is not valid base64"},
      {"wrong encodedLength", [](SampleArray& a) { a.encodedLength = 3; },
       "has encodedLength 3, but its base64 text is"},
      {"array shorter than defaultArrayLength", [](SampleArray& a) { a.values.pop_back(); },
       "holds 3 values, but the defaultArrayLength is 4"},
      {"bytes not a whole number of values", [](SampleArray& a) { a.text = "AAAAAAAA"; },
       "holds 6 bytes, not a whole number of 8-byte values"},
      {"zlib data damaged",
       [](SampleArray& a) {
         // The right stream with two of its bytes changed: still base64, no longer zlib.
         a.zlib = true;
         std::vector<unsigned char> bytes(a.values.size() * sizeof(double));
         std::memcpy(bytes.data(), a.values.data(), bytes.size());
         std::vector<unsigned char> compressed;
         DeflateZlib(bytes.data(), bytes.size(), compressed);
         // XOR with a nonzero constant is sure to change a byte. Both bytes lie in the middle, so
         // the stream's header stays and the failure comes from the data behind it.
         compressed[compressed.size() / 2] ^= 0x5A;
         compressed[compressed.size() / 2 + 1] ^= 0xA5;
         a.text = std::string();
         AppendBase64(compressed.data(), compressed.size(), *a.text);
       },
       "does not inflate"},
      {"numpress",
       [](SampleArray& a) {
         // The term is added to an otherwise good array: the encoding must be refused by name, not
         // read as plain floats.
         a.extraXml =
             "            <cvParam cvRef=\"MS\" accession=\"MS:1002312\" name=\"MS-Numpress linear "
             "prediction compression\"/>\n";
       },
       "numpress encoding MS-Numpress linear prediction compression (MS:1002312)"},
  };
  for (const TestCase& c : kCases) {
    std::vector<SampleRecord> spectra = TwoSpectraOfEveryKind();
    // Puts an uncompressed 64-bit array in place of the 32-bit zlib one, because the expected
    // message about 8-byte values assumes that width.
    spectra[1].arrays[0] = MzArray(kMz);
    // Fixes the declared length at 4 before the damage, so that the array shortened to 3 values
    // disagrees with it.
    spectra[1].defaultArrayLength = kMz.size();
    c.damage(spectra[1].arrays[0]);
    const std::string message = ReadFailure(MakeMzml(spectra, {}, true));
    EXPECT_THAT(message, HasSubstr("sample.mzML: spectrum 'scan=2' (index 1): ")) << c.what;
    EXPECT_THAT(message, HasSubstr(c.problem)) << c.what;
    EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
  }
}

TEST(MzmlReaderTest, TruncatedOrMalformedXmlNamesWhereItBroke) {
  const std::string text = MakeMzml(TwoSpectraOfEveryKind(), {}, true);
  // 200 characters past this point the start tag has been read, so the reader already knows the id
  // scan=2 when the text ends or breaks there.
  const std::size_t second = text.find("<spectrum index=\"1\"");
  ASSERT_NE(second, std::string::npos);
  // Cut inside the second spectrum, after it, and within the first one's start tag.
  EXPECT_THAT(ReadFailure(text.substr(0, second + 200)),
              HasSubstr("sample.mzML: the file ends in spectrum 'scan=2' (index 1), before the "
                        "document does (truncated)"));
  EXPECT_THAT(ReadFailure(text.substr(0, text.find("</spectrumList>"))),
              HasSubstr("the file ends after spectrum 'scan=2' (index 1)"));
  std::string broken = text;
  broken.replace(second + 200, 1, "<");
  EXPECT_THAT(ReadFailure(broken),
              HasSubstr("sample.mzML: the XML is damaged in spectrum 'scan=2' (index 1): "));
  EXPECT_THAT(ReadFailure("<?xml version=\"1.0\"?>\n<mzXML></mzXML>"),
              HasSubstr("not an mzML file (its root element is 'mzXML')"));
  EXPECT_THAT(ReadFailure(""), HasSubstr("sample.mzML: not an mzML file"));
}

TEST(MzmlReaderTest, FramingElementsOutOfPlaceAreRefusedNotRewrittenWrong) {
  // The writer copies the input around these elements: each misplacement is one clear refusal.
  const std::string indexed = MakeMzml(TwoSpectraOfEveryKind(), {}, true);
  const std::string plain = MakeMzml(TwoSpectraOfEveryKind(), {}, false);
  const std::size_t mzmlStart = indexed.find("<mzML");
  // The end lies behind the closing tag, so the range from mzmlStart to mzmlEnd is the whole
  // element and can be removed or doubled.
  const std::size_t mzmlEnd = indexed.find("</mzML>") + std::strlen("</mzML>");
  ASSERT_NE(mzmlStart, std::string::npos);
  // Takes the first spectrum from its start tag through its end tag. The space in '<spectrum '
  // keeps the search from stopping at <spectrumList.
  const std::string firstSpectrum = plain.substr(
      plain.find("<spectrum "),
      plain.find("</spectrum>") + std::strlen("</spectrum>") - plain.find("<spectrum "));
  struct TestCase {
    const char* what;
    std::string text;
    const char* problem;
  };
  // Each text remains well-formed XML, so the parser has no complaint and the refusal has to come
  // from the reader's own check of the structure. The 6 is the length of </run>.
  const TestCase kCases[] = {
      {"an indexedmzML without its mzML", indexed.substr(0, mzmlStart) + indexed.substr(mzmlEnd),
       "not an mzML file (its <indexedmzML> holds no <mzML> element)"},
      {"a second mzML in the indexedmzML",
       indexed.substr(0, mzmlEnd) + indexed.substr(mzmlStart, mzmlEnd - mzmlStart) +
           indexed.substr(mzmlEnd),
       "a second <mzML> element"},
      {"a spectrum outside its list",
       plain.substr(0, plain.find("<run")) + firstSpectrum + plain.substr(plain.find("<run")),
       "a <spectrum> outside a <spectrumList>"},
      {"a second run",
       plain.substr(0, plain.find("</run>") + 6) +
           "<run id=\"again\" defaultInstrumentConfigurationRef=\"IC1\"></run>" +
           plain.substr(plain.find("</run>") + 6),
       "a second <run> element"},
  };
  for (const TestCase& c : kCases) {
    const std::string message = ReadFailure(c.text);
    EXPECT_THAT(message, HasSubstr("sample.mzML: ")) << c.what;
    EXPECT_THAT(message, HasSubstr(c.problem)) << c.what;
    EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
  }
}

TEST(MzmlReaderTest, ParamGroupReferencesStateAnArraysPrecisionAndKind) {
  // Some writers state the array terms once, in a referenceable param group.
  std::string text = MakeMzml({SampleRecord{"s1", {MzArray({1.5, 2.5})}}}, {}, false);
  const std::string group =
      "  <referenceableParamGroupList count=\"1\">\n"
      "    <referenceableParamGroup id=\"mzArray\">\n"
      "      <cvParam cvRef=\"MS\" accession=\"MS:1000514\" name=\"m/z array\"/>\n"
      "      <cvParam cvRef=\"MS\" accession=\"MS:1000523\" name=\"64-bit float\"/>\n"
      "    </referenceableParamGroup>\n"
      "  </referenceableParamGroupList>\n";
  text.insert(text.find("  <softwareList"), group);
  // The inner find starts the search at the array; from the beginning it would hit the same
  // accession in the group just inserted. The space in '<binaryDataArray ' passes over
  // <binaryDataArrayList.
  const std::size_t arrayStart =
      text.find("<cvParam cvRef=\"MS\" accession=\"MS:1000523\"", text.find("<binaryDataArray "));
  const std::size_t arrayEnd = text.find("<binary>", arrayStart);
  // The array's own terms from the precision on give way to the reference, so the reader has to
  // look up the 64-bit width in the group.
  text.replace(arrayStart, arrayEnd - arrayStart,
               "<referenceableParamGroupRef ref=\"mzArray\"/>\n            ");
  const std::vector<MzmlRecord> records = ReadAll(text);
  ASSERT_EQ(records.size(), 1u);
  const MzmlBinaryArray* mz = records[0].FindArray(MzmlArrayKind::kMz);
  ASSERT_NE(mz, nullptr);
  EXPECT_EQ(mz->values, (std::vector<double>{1.5, 2.5}));
}

}  // namespace
}  // namespace Tavix::Host::Testing

namespace Tavix::Host::Testing {
namespace {

// Binary texts the reader does not take past expat (wrapped in lines, in CDATA, with a
// character reference) and a binary element inside a comment read as the XML says.
TEST(MzmlReaderTest, BinaryTextsInAnyXmlFormReadAsTheXmlSays) {
  const std::vector<double> values = {100.125, 250.5, 999.999999, 1500.0};
  const SampleRecord plain{"plain", {MzArray(values)}};
  std::string text = MakeMzml({plain, plain, plain, plain}, {}, false);
  const std::size_t first = text.find("<binary>") + 8;
  const std::size_t length = text.find("</binary>", first) - first;
  const std::string base64 = text.substr(first, length);
  // Spectrum 2: the text wrapped after 16 characters; 3: in a CDATA section; 4: its first
  // character as a reference. A comment before spectrum 1 holds a binary element of its own.
  std::vector<std::size_t> starts;
  for (std::size_t at = text.find("<binary>"); at != std::string::npos;
       at = text.find("<binary>", at + 1)) {
    starts.push_back(at + 8);
  }
  ASSERT_EQ(starts.size(), 4u);
  // The 32 bytes of the four values give 44 base64 characters, split after 16 in the second form.
  // The text starts with 'A', as the low bytes of 100.125 are zero, so the last form begins with
  // the reference to character 65.
  const std::string forms[] = {
      base64, base64.substr(0, 16) + "\n" + base64.substr(16), "<![CDATA[" + base64 + "]]>",
      "&#" + std::to_string(static_cast<int>(base64[0])) + ";" + base64.substr(1)};
  // Runs i = 3, 2, 1 and leaves spectrum 1 as it is. The forms differ in length, so working from
  // the back keeps the earlier starts valid.
  for (std::size_t i = 4; i-- > 1;) text.replace(starts[i], length, forms[i]);
  // Inserted this late because it moves all that follows, and because its <binary> would otherwise
  // be gathered among the four starts.
  text.insert(text.find("<spectrumList"), "<!-- <binary>QUJD</binary> -->\n    ");
  // Each spectrum its own id, and the encodedLength of the wrapped one counting no line break.
  for (std::size_t i = 0, at = 0; i < 4; ++i) {
    // Each replacement removes the match it found, so searching on from the same position leads to
    // the next spectrum. The 10 is the length of the old attribute.
    at = text.find("id=\"plain\"", at);
    text.replace(at, 10, "id=\"s" + std::to_string(i + 1) + "\"");
  }
  const std::vector<MzmlRecord> records = ReadAll(text);
  ASSERT_EQ(records.size(), 4u);
  for (const MzmlRecord& record : records) {
    EXPECT_EQ(record.FindArray(MzmlArrayKind::kMz)->values, values) << record.id;
  }
}

}  // namespace
}  // namespace Tavix::Host::Testing
