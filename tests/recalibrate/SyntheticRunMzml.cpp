// The synthetic run as an mzML 1.1 document.
#include "SyntheticRunMzml.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/io/mzml/Base64.h"
#include "host/text/NumberText.h"

namespace Tavix::Host::Testing {
namespace {

constexpr int kBitsPerByte = 8;

/// The base64 text of `values` as little-endian IEEE 754 doubles, whatever the host's order.
std::string EncodeDoubles(const std::vector<double>& values) {
  std::vector<unsigned char> bytes;
  bytes.reserve(values.size() * sizeof(double));
  for (const double value : values) {
    // Copying into an integer of the same size gives the bit pattern without breaking the aliasing
    // rules.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifting takes the lowest byte first on any host. For 1.0 the bits are 0x3FF0000000000000,
    // which gives six zero bytes, then F0 and 3F.
    for (std::size_t i = 0; i < sizeof bits; ++i) {
      bytes.push_back(static_cast<unsigned char>(bits >> (kBitsPerByte * i)));
    }
  }
  std::string text;
  AppendBase64(bytes.data(), bytes.size(), text);
  return text;
}

// One cvParam element. The texts go in as they are, without XML escaping, so callers must pass
// none that contain markup characters or quotes. The value attribute is written even when empty.
std::string Cv(const char* accession, const char* name, const std::string& value = "",
               const char* unit = nullptr, const char* unitName = nullptr) {
  std::string text = "<cvParam cvRef=\"MS\" accession=\"" + std::string(accession) + "\" name=\"" +
                     name + "\" value=\"" + value + "\"";
  // The unit's first letter picks its vocabulary: UO:0000010 refers to UO, MS:1000040 to MS. A
  // caller that gives a unit must give unitName too, since it is appended without a null check.
  if (unit != nullptr) {
    text += std::string(" unitCvRef=\"") + (unit[0] == 'U' ? "UO" : "MS") + "\" unitAccession=\"" +
            unit + "\" unitName=\"" + unitName + "\"";
  }
  return text + "/>";
}

std::string Array(const std::vector<double>& values, bool mz) {
  // Encoded before the element is opened, because encodedLength counts base64 characters, not
  // values or bytes: 3 values are 24 bytes and 32 characters.
  const std::string text = EncodeDoubles(values);
  std::string xml = "<binaryDataArray encodedLength=\"" + std::to_string(text.size()) + "\">";
  // These two terms describe what EncodeDoubles produces; a change of number width or compression
  // there has to be declared here.
  xml += Cv("MS:1000523", "64-bit float") + Cv("MS:1000576", "no compression");
  xml += mz ? Cv("MS:1000514", "m/z array", "", "MS:1000040", "m/z")
            : Cv("MS:1000515", "intensity array", "", "MS:1000131", "number of detector counts");
  return xml + "<binary>" + text + "</binary></binaryDataArray>\n";
}

}  // namespace

// Ids count from 1 while indices count from 0, so index 0 is scan=1. Spectra and the precursors'
// references to their parents both get their ids here, which keeps them matching.
std::string SyntheticSpectrumId(std::size_t index) { return "scan=" + std::to_string(index + 1); }

// Builds the whole document in memory, MS1 and MS2 spectra in the order of run.spectra. The true
// m/z values are not written, so a reader sees only the measured ones.
std::string SyntheticRunMzml(const SyntheticRun& run, bool withRetentionTimes) {
  // The ids declared in this header (MS, UO, synthetic-run, IC1, synthesis) are referred to by
  // later elements, so renaming one means renaming its references.
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\" id=\"synthetic\">\n"
      "<cvList count=\"2\">\n"
      "<cv id=\"MS\" fullName=\"Proteomics Standards Initiative Mass Spectrometry Ontology\" "
      "version=\"4.1.0\" URI=\"https://raw.githubusercontent.com/HUPO-PSI/psi-ms-CV/master/"
      "psi-ms.obo\"/>\n"
      "<cv id=\"UO\" fullName=\"Unit Ontology\" version=\"09:04:2014\" "
      "URI=\"https://raw.githubusercontent.com/bio-ontology-research-group/unit-ontology/master/"
      "unit.obo\"/>\n"
      "</cvList>\n"
      "<fileDescription><fileContent>" +
      Cv("MS:1000579", "MS1 spectrum") + Cv("MS:1000580", "MSn spectrum") +
      "</fileContent></fileDescription>\n"
      "<softwareList count=\"1\"><software id=\"synthetic-run\" version=\"1\">" +
      Cv("MS:1000799", "custom unreleased software tool", "tavix synthetic run") +
      "</software></softwareList>\n"
      "<instrumentConfigurationList count=\"1\"><instrumentConfiguration id=\"IC1\">" +
      Cv("MS:1000031", "instrument model") +
      "</instrumentConfiguration></instrumentConfigurationList>\n"
      "<dataProcessingList count=\"1\"><dataProcessing id=\"synthesis\">"
      "<processingMethod order=\"1\" softwareRef=\"synthetic-run\">" +
      Cv("MS:1000035", "peak picking") +
      "</processingMethod></dataProcessing></dataProcessingList>\n"
      "<run id=\"synthetic_run\" defaultInstrumentConfigurationRef=\"IC1\">\n"
      "<spectrumList count=\"" +
      std::to_string(run.spectra.size()) + "\" defaultDataProcessingRef=\"synthesis\">\n";
  // The position in run.spectra serves as the index attribute and the source of the id, and a
  // parent is such a position too, so spectra must be neither skipped nor reordered here.
  for (std::size_t s = 0; s < run.spectra.size(); ++s) {
    const SyntheticSpectrum& spectrum = run.spectra[s];
    // defaultArrayLength is the number of peaks and holds for both arrays, so m/z and intensity
    // must be equally long.
    xml += "<spectrum index=\"" + std::to_string(s) + "\" id=\"" + SyntheticSpectrumId(s) +
           "\" defaultArrayLength=\"" + std::to_string(spectrum.mz.size()) + "\">\n";
    xml += Cv("MS:1000511", "ms level", std::to_string(spectrum.msLevel));
    xml +=
        spectrum.msLevel == 1 ? Cv("MS:1000579", "MS1 spectrum") : Cv("MS:1000580", "MSn spectrum");
    xml += Cv("MS:1000127", "centroid spectrum") + "\n";
    xml += "<scanList count=\"1\">" + Cv("MS:1000795", "no combination") + "<scan>";
    // Without retention times the scan element stays but is empty, which gives a document whose
    // spectra have no start time.
    if (withRetentionTimes) {
      xml += Cv("MS:1000016", "scan start time", FormatShortest(spectrum.rtSeconds), "UO:0000010",
                "second");
    }
    xml += "</scan></scanList>\n";
    if (spectrum.msLevel > 1) {
      // The measured precursor m/z, drift included, stands as both the isolation target and the
      // selected ion, so the two agree exactly.
      const std::string target = FormatShortest(spectrum.precursorMz);
      xml += "<precursorList count=\"1\"><precursor spectrumRef=\"" +
             SyntheticSpectrumId(spectrum.parent) + "\"><isolationWindow>" +
             Cv("MS:1000827", "isolation window target m/z", target, "MS:1000040", "m/z") +
             "</isolationWindow><selectedIonList count=\"1\"><selectedIon>" +
             Cv("MS:1000744", "selected ion m/z", target, "MS:1000040", "m/z") +
             Cv("MS:1000041", "charge state", "1") +
             "</selectedIon></selectedIonList><activation>" +
             Cv("MS:1000133", "collision-induced dissociation") +
             "</activation></precursor></precursorList>\n";
    }
    // The count matches the two arrays that follow. Entry i of each belongs to the same peak, as
    // the run sorts its columns together.
    xml += "<binaryDataArrayList count=\"2\">\n" + Array(spectrum.mz, true) +
           Array(spectrum.intensity, false) + "</binaryDataArrayList>\n</spectrum>\n";
  }
  xml += "</spectrumList>\n</run>\n</mzML>\n";
  return xml;
}

}  // namespace Tavix::Host::Testing
