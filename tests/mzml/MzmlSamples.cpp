// Small mzML documents made to order for the reader and writer tests.
#include "MzmlSamples.h"

#include <cstring>

#include "host/io/mzml/Base64.h"
#include "host/io/mzml/Sha1.h"
#include "host/io/mzml/ZlibCodec.h"
#include "host/text/NumberText.h"

namespace Tavix::Host::Testing {
namespace {

// The steps run in the order mzML's binary text needs: element bytes at the chosen precision, then
// zlib over the whole array if asked for, then base64. Two values take 16 bytes and 24 characters
// as 64-bit floats, or 8 bytes and 12 characters as 32-bit floats, when not compressed. The
// element bytes are copied in the host's byte order, and mzML defines them as little-endian, so
// the text is right on a little-endian host.
std::string EncodeValues(const SampleArray& array) {
  std::vector<unsigned char> bytes;
  for (const double value : array.values) {
    unsigned char element[8];
    std::size_t size = 8;
    if (array.precision == MzmlPrecision::kFloat32) {
      // Narrowing rounds to the nearest float: 999.999999 is stored as 1000, so a test that
      // compares 32-bit values must expect the rounded number.
      const float f = static_cast<float>(value);
      std::memcpy(element, &f, 4);
      size = 4;
    } else {
      std::memcpy(element, &value, 8);
    }
    // Only the first `size` bytes of the buffer are set; for a 32-bit element the other four must
    // not be copied.
    bytes.insert(bytes.end(), element, element + size);
  }
  // The bytes of all elements form one zlib stream, so this waits until the loop is done. The
  // output needs a vector of its own because `bytes` is still being read.
  if (array.zlib) {
    std::vector<unsigned char> compressed;
    DeflateZlib(bytes.data(), bytes.size(), compressed);
    bytes = compressed;
  }
  std::string text;
  AppendBase64(bytes.data(), bytes.size(), text);
  return text;
}

// Leaves text, encodedLength and extraXml unset, so ArrayXml works out the text and its length
// from the values. A test that wants a deviating array sets those fields on the result.
SampleArray Make(std::string term, std::vector<double> values, MzmlPrecision precision, bool zlib) {
  SampleArray array;
  array.termXml = std::move(term);
  array.values = std::move(values);
  array.precision = precision;
  array.zlib = zlib;
  return array;
}

// The two overrides work apart from each other. A given text is written as it stands and its own
// length is stated; a given encodedLength changes just the attribute, so a document can hold good
// data under a wrong length. The precision and compression terms follow the array's fields even
// when the text is given.
std::string ArrayXml(const SampleArray& array) {
  const std::string text = array.text ? *array.text : EncodeValues(array);
  const std::size_t length = array.encodedLength ? *array.encodedLength : text.size();
  std::string out =
      "          <binaryDataArray encodedLength=\"" + std::to_string(length) + "\">\n";
  out +=
      array.precision == MzmlPrecision::kFloat32
          ? "            <cvParam cvRef=\"MS\" accession=\"MS:1000521\" name=\"32-bit float\"/>\n"
          : "            <cvParam cvRef=\"MS\" accession=\"MS:1000523\" name=\"64-bit float\"/>\n";
  out += array.zlib ? "            <cvParam cvRef=\"MS\" accession=\"MS:1000574\" name=\"zlib "
                      "compression\"/>\n"
                    : "            <cvParam cvRef=\"MS\" accession=\"MS:1000576\" name=\"no "
                      "compression\"/>\n";
  // Goes in unchanged, so it must bring its own indentation and line end, which termXml gets here.
  // It is added after the compression term and does not replace it.
  out += array.extraXml;
  out += "            " + array.termXml + "\n";
  // No white space is put around the text, so the characters between the tags are the ones
  // encodedLength counts.
  out += "            <binary>" + text + "</binary>\n";
  out += "          </binaryDataArray>\n";
  return out;
}

// The result begins with exactly six spaces before the start tag; MakeMzml relies on that width
// for its index offsets. The id and the params are not escaped, so they must already be valid XML
// text.
std::string RecordXml(const char* element, const SampleRecord& record, std::size_t index) {
  // Counts values before encoding, and only those of the first array: four m/z values give 4
  // whatever their precision or compression. Without arrays it is 0. Arrays of differing lengths
  // are not compared here.
  const std::size_t length = record.defaultArrayLength
                                 ? *record.defaultArrayLength
                                 : (record.arrays.empty() ? 0 : record.arrays[0].values.size());
  std::string out = std::string("      <") + element + " index=\"" + std::to_string(index) +
                    "\" id=\"" + record.id + "\" defaultArrayLength=\"" + std::to_string(length) +
                    "\">\n";
  // Stands directly after the start tag's line, so a non-empty text must end with a line break, as
  // those of SpectrumParams and PrecursorXml do.
  out += record.paramsXml;
  out += "        <binaryDataArrayList count=\"" + std::to_string(record.arrays.size()) + "\">\n";
  for (const SampleArray& array : record.arrays) out += ArrayXml(array);
  out += "        </binaryDataArrayList>\n";
  out += std::string("      </") + element + ">\n";
  return out;
}

}  // namespace

SampleArray MzArray(std::vector<double> values, MzmlPrecision precision, bool zlib) {
  return Make(
      "<cvParam cvRef=\"MS\" accession=\"MS:1000514\" name=\"m/z array\" unitCvRef=\"MS\" "
      "unitAccession=\"MS:1000040\" unitName=\"m/z\"/>",
      std::move(values), precision, zlib);
}

SampleArray IntensityArray(std::vector<double> values, MzmlPrecision precision, bool zlib) {
  return Make(
      "<cvParam cvRef=\"MS\" accession=\"MS:1000515\" name=\"intensity array\" unitCvRef=\"MS\" "
      "unitAccession=\"MS:1000131\" unitName=\"number of detector counts\"/>",
      std::move(values), precision, zlib);
}

// The accession says only that the array is a non-standard one; the value attribute is what tells
// it is flight time.
SampleArray FlightTimeArray(std::vector<double> values, MzmlPrecision precision, bool zlib) {
  return Make(
      "<cvParam cvRef=\"MS\" accession=\"MS:1000786\" name=\"non-standard data array\" "
      "value=\"flight time\" unitCvRef=\"UO\" unitAccession=\"UO:0000150\" "
      "unitName=\"nanosecond\"/>",
      std::move(values), precision, zlib);
}

// The precision is fixed at 64 bits without compression. The unit is the second, whereas
// SpectrumParams states its time in minutes.
SampleArray TimeArray(std::vector<double> values) {
  return Make(
      "<cvParam cvRef=\"MS\" accession=\"MS:1000595\" name=\"time array\" unitCvRef=\"UO\" "
      "unitAccession=\"UO:0000010\" unitName=\"second\"/>",
      std::move(values), MzmlPrecision::kFloat64, false);
}

// The ms level is written ahead of the scanList. The scan test relies on this when it inserts a
// second level before "<scanList" so that it comes later than the first.
std::string SpectrumParams(int msLevel, double startTimeMinutes) {
  return "        <cvParam cvRef=\"MS\" accession=\"MS:1000511\" name=\"ms level\" value=\"" +
         std::to_string(msLevel) +
         "\"/>\n"
         "        <scanList count=\"1\">\n"
         "          <cvParam cvRef=\"MS\" accession=\"MS:1000795\" name=\"no combination\"/>\n"
         "          <scan>\n"
         "            <cvParam cvRef=\"MS\" accession=\"MS:1000016\" name=\"scan start time\" "
         "value=\"" +
         FormatShortest(startTimeMinutes) +
         "\" unitCvRef=\"UO\" unitAccession=\"UO:0000031\" unitName=\"minute\"/>\n"
         "          </scan>\n"
         "        </scanList>\n";
}

// To be appended after SpectrumParams, since mzML wants the precursorList after the scanList and
// before the arrays. The two m/z values are separate so that a test can give them different
// numbers and notice if they are swapped.
std::string PrecursorXml(double isolationTarget, double selectedIonMz) {
  return "        <precursorList count=\"1\">\n"
         "          <precursor>\n"
         "            <isolationWindow>\n"
         "              <cvParam cvRef=\"MS\" accession=\"MS:1000827\" name=\"isolation window "
         "target m/z\" value=\"" +
         FormatShortest(isolationTarget) +
         "\" unitCvRef=\"MS\" unitAccession=\"MS:1000040\" unitName=\"m/z\"/>\n"
         "            </isolationWindow>\n"
         "            <selectedIonList count=\"1\">\n"
         "              <selectedIon>\n"
         "                <cvParam cvRef=\"MS\" accession=\"MS:1000744\" name=\"selected ion m/z\" "
         "value=\"" +
         FormatShortest(selectedIonMz) +
         "\" unitCvRef=\"MS\" unitAccession=\"MS:1000040\" unitName=\"m/z\"/>\n"
         "              </selectedIon>\n"
         "            </selectedIonList>\n"
         "            <activation>\n"
         "              <cvParam cvRef=\"MS\" accession=\"MS:1000133\" name=\"collision-induced "
         "dissociation\"/>\n"
         "            </activation>\n"
         "          </precursor>\n"
         "        </precursorList>\n";
}

// The text grows only at its end, so out.size() is at each moment the byte offset of what comes
// next. Inserting anything earlier once an offset is recorded would make the index wrong.
std::string MakeMzml(const std::vector<SampleRecord>& spectra,
                     const std::vector<SampleRecord>& chromatograms, bool indexed) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  // The wrapper has to be opened before the first record, as index offsets count from the start of
  // the file and include these bytes.
  if (indexed) {
    out +=
        "<indexedmzML xmlns=\"http://psi.hupo.org/ms/mzml\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://psi.hupo.org/ms/mzml "
        "http://psidev.info/files/ms/mzML/xsd/mzML1.1.2_idx.xsd\">\n";
  }
  // The ids refer to one another: "acquisition" from the processing method, "IC1" from the run,
  // and "conversion" from both lists below. The writer test also searches for several of these
  // strings literally, so a change here must be carried over to it.
  out +=
      "<mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\" id=\"sample\">\n"
      "  <cvList count=\"2\">\n"
      "    <cv id=\"MS\" fullName=\"Proteomics Standards Initiative Mass Spectrometry Ontology\" "
      "version=\"4.1.0\" "
      "URI=\"https://raw.githubusercontent.com/HUPO-PSI/psi-ms-CV/master/psi-ms.obo\"/>\n"
      "    <cv id=\"UO\" fullName=\"Unit Ontology\" version=\"09:04:2014\" "
      "URI=\"https://raw.githubusercontent.com/bio-ontology-research-group/unit-ontology/master/"
      "unit.obo\"/>\n"
      "  </cvList>\n"
      "  <fileDescription>\n"
      "    <fileContent>\n"
      "      <cvParam cvRef=\"MS\" accession=\"MS:1000580\" name=\"MSn spectrum\"/>\n"
      "    </fileContent>\n"
      "  </fileDescription>\n"
      "  <softwareList count=\"1\">\n"
      "    <software id=\"acquisition\" version=\"1.0\">\n"
      "      <cvParam cvRef=\"MS\" accession=\"MS:1000799\" name=\"custom unreleased software "
      "tool\" value=\"acquisition\"/>\n"
      "    </software>\n"
      "  </softwareList>\n"
      "  <instrumentConfigurationList count=\"1\">\n"
      "    <instrumentConfiguration id=\"IC1\">\n"
      "      <cvParam cvRef=\"MS\" accession=\"MS:1000031\" name=\"instrument model\"/>\n"
      "    </instrumentConfiguration>\n"
      "  </instrumentConfigurationList>\n"
      "  <dataProcessingList count=\"1\">\n"
      "    <dataProcessing id=\"conversion\">\n"
      "      <processingMethod order=\"0\" softwareRef=\"acquisition\">\n"
      "        <cvParam cvRef=\"MS\" accession=\"MS:1000544\" name=\"Conversion to mzML\"/>\n"
      "      </processingMethod>\n"
      "    </dataProcessing>\n"
      "  </dataProcessingList>\n"
      "  <run id=\"run1\" defaultInstrumentConfigurationRef=\"IC1\">\n";
  std::vector<std::pair<std::string, std::size_t>> spectrumOffsets;
  std::vector<std::pair<std::string, std::size_t>> chromatogramOffsets;
  // An empty list gets no element at all; the index count further down uses the same condition.
  if (!spectra.empty()) {
    out += "    <spectrumList count=\"" + std::to_string(spectra.size()) +
           "\" defaultDataProcessingRef=\"conversion\">\n";
    for (std::size_t i = 0; i < spectra.size(); ++i) {
      // Taken before the record is appended. The 6 skips RecordXml's indentation, so that the
      // offset points at the "<": with 4000 bytes written so far, the entry is 4006.
      spectrumOffsets.emplace_back(spectra[i].id, out.size() + 6);
      out += RecordXml("spectrum", spectra[i], i);
    }
    out += "    </spectrumList>\n";
  }
  if (!chromatograms.empty()) {
    out += "    <chromatogramList count=\"" + std::to_string(chromatograms.size()) +
           "\" defaultDataProcessingRef=\"conversion\">\n";
    // The index attribute starts again at 0, independent of the spectra.
    for (std::size_t i = 0; i < chromatograms.size(); ++i) {
      chromatogramOffsets.emplace_back(chromatograms[i].id, out.size() + 6);
      out += RecordXml("chromatogram", chromatograms[i], i);
    }
    out += "    </chromatogramList>\n";
  }
  out += "  </run>\n</mzML>\n";
  if (!indexed) return out;
  // The indexList tag has no indentation, so its offset is the current size with nothing added.
  const std::size_t indexOffset = out.size();
  out += "<indexList count=\"" +
         std::to_string((spectra.empty() ? 0 : 1) + (chromatograms.empty() ? 0 : 1)) + "\">\n";
  // A list without records is skipped, so the number of index elements agrees with the count just
  // written.
  for (const auto& [name, offsets] : {std::make_pair("spectrum", spectrumOffsets),
                                      std::make_pair("chromatogram", chromatogramOffsets)}) {
    if (offsets.empty()) continue;
    out += std::string("  <index name=\"") + name + "\">\n";
    for (const auto& [id, offset] : offsets) {
      out += "    <offset idRef=\"" + id + "\">" + std::to_string(offset) + "</offset>\n";
    }
    out += "  </index>\n";
  }
  out += "</indexList>\n<indexListOffset>" + std::to_string(indexOffset) +
         "</indexListOffset>\n<fileChecksum>";
  Sha1 digest;
  // The mzML checksum covers every byte from the start of the file through the opening
  // fileChecksum tag, so that tag must already be in the text, and the digest and closing tags
  // must not.
  digest.Update(out.data(), out.size());
  out += digest.FinishHex() + "</fileChecksum>\n</indexedmzML>\n";
  return out;
}

}  // namespace Tavix::Host::Testing
