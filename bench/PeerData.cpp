// tavix-bench-data: the files of the side-by-side runs of tavix-calib and the peer calibration
// tool (bench/peer-bench.sh), written into one folder.
//
//   tavix-bench-data DIR [POINTS]    # POINTS defaults to 1000000
//
// What it writes, all from the benchmarks' TOF1 law (kBenchTof1):
//   points.csv             the report's points: family 8's file (MakeTof1Points, same text)
//   calibrants.csv         a calibrant table of kCalibrantCount masses over 100..3000 Da
//   calibration-peaks.csv  the calibrants' flight times, one acquisition's peaks
//   flights.csv            the flight times of points.csv, the peaks apply converts
//   constants.txt          the law's constants, and those 50 ppm off that calibrate starts from
//   calibrants.mzML, ref-masses.txt, tof-const.tsv, flights.mzML
//                          the same calibrants, peaks and flight times as the peer takes them:
//                          centroided spectra whose m/z arrays hold the flight times, the
//                          reference masses one per line, and its three conversion constants.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/TofData.h"

namespace {

using Tavix::Bench::kBenchTof1;
using Tavix::Bench::Tof1FlightTime;

/// Calibrants of the job both tools do: a tuning mix has a dozen to a few dozen ions.
constexpr std::size_t kCalibrantCount = 30;
/// The calibrants' range, as the points' (TofData.cpp).
constexpr double kLowestMass = 100.0;
constexpr double kHighestMass = 3000.0;
/// How far the starting constants of calibrate are off: a nominal calibration of the day before.
constexpr double kStartOffPpm = 50.0;
constexpr double kPpm = 1e-6;
constexpr std::size_t kDefaultPoints = 1000000;
/// Room for the shortest text of a double.
constexpr int kNumberTextSize = 32;
/// Intensity of every peak: the peer's spectra carry one; neither tool uses it here.
constexpr float kIntensity = 1000.0F;

std::string NumberText(double value) {
  char text[kNumberTextSize];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  if (!file.flush()) {
    std::fprintf(stderr, "tavix-bench-data: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string Base64(const unsigned char* data, std::size_t size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t b0 = data[i];
    const std::uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
    const std::uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
    const std::uint32_t group = (b0 << 16) | (b1 << 8) | b2;
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += i + 1 < size ? kAlphabet[(group >> 6) & 63] : '=';
    text += i + 2 < size ? kAlphabet[group & 63] : '=';
  }
  return text;
}

/// One binary data array of a spectrum: 64-bit m/z or 32-bit intensities, uncompressed.
template <class Value>
std::string DataArray(const std::vector<Value>& values, const char* accession, const char* name) {
  const std::string encoded =
      Base64(reinterpret_cast<const unsigned char*>(values.data()), values.size() * sizeof(Value));
  const bool wide = sizeof(Value) == 8;
  return "<binaryDataArray encodedLength=\"" + std::to_string(encoded.size()) +
         "\">\n<cvParam cvRef=\"MS\" accession=\"" + (wide ? "MS:1000523" : "MS:1000521") +
         "\" name=\"" + (wide ? "64-bit float" : "32-bit float") +
         "\"/>\n<cvParam cvRef=\"MS\" accession=\"MS:1000576\" name=\"no compression\"/>\n"
         "<cvParam cvRef=\"MS\" accession=\"" +
         accession + "\" name=\"" + name + "\"/>\n<binary>" + encoded + "</binary>\n" +
         "</binaryDataArray>\n";
}

/// An mzML file of one centroided MS1 spectrum whose m/z array holds `times` (the peer reads
/// flight times from there).
std::string SpectrumFile(const std::vector<double>& times) {
  const std::vector<float> intensities(times.size(), kIntensity);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\">\n"
      "<cvList count=\"1\"><cv id=\"MS\" fullName=\"Proteomics Standards Initiative Mass "
      "Spectrometry Ontology\" URI=\"https://raw.githubusercontent.com/HUPO-PSI/psi-ms-CV/master/"
      "psi-ms.obo\"/></cvList>\n"
      "<fileDescription><fileContent><cvParam cvRef=\"MS\" accession=\"MS:1000579\" name=\"MS1 "
      "spectrum\"/></fileContent></fileDescription>\n"
      "<softwareList count=\"1\"><software id=\"gen\" version=\"1\"><cvParam cvRef=\"MS\" "
      "accession=\"MS:1000799\" name=\"custom unreleased software tool\" "
      "value=\"tavix-bench-data\"/></software></softwareList>\n"
      "<instrumentConfigurationList count=\"1\"><instrumentConfiguration id=\"IC\">"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000031\" name=\"instrument model\"/>"
      "</instrumentConfiguration></instrumentConfigurationList>\n"
      "<dataProcessingList count=\"1\"><dataProcessing id=\"dp\"><processingMethod order=\"1\" "
      "softwareRef=\"gen\"><cvParam cvRef=\"MS\" accession=\"MS:1000544\" name=\"Conversion to "
      "mzML\"/></processingMethod></dataProcessing></dataProcessingList>\n"
      "<run id=\"run\" defaultInstrumentConfigurationRef=\"IC\">\n"
      "<spectrumList count=\"1\" defaultDataProcessingRef=\"dp\">\n"
      "<spectrum index=\"0\" id=\"scan=1\" defaultArrayLength=\"" +
      std::to_string(times.size()) +
      "\">\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000511\" name=\"ms level\" value=\"1\"/>\n"
      "<cvParam cvRef=\"MS\" accession=\"MS:1000127\" name=\"centroid spectrum\"/>\n"
      "<binaryDataArrayList count=\"2\">\n";
  text += DataArray(times, "MS:1000514", "m/z array");
  text += DataArray(intensities, "MS:1000515", "intensity array");
  text += "</binaryDataArrayList>\n</spectrum>\n</spectrumList>\n</run>\n</mzML>\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tavix-bench-data DIR [POINTS]\n");
    return 2;
  }
  const std::string directory = argv[1];
  const std::size_t count = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : kDefaultPoints;
  const auto path = [&](const char* name) { return directory + "/" + name; };

  const Tavix::Bench::CalibrationPoints points = Tavix::Bench::MakeTof1Points(kBenchTof1, count);
  std::string text = "# TOF1 law, constants " + NumberText(kBenchTof1.c1) + "," +
                     NumberText(kBenchTof1.c2) + "," + NumberText(kBenchTof1.c3) +
                     "\nraw,reference\n";
  std::string flights = "raw\n";
  for (std::size_t i = 0; i < points.raw.size(); ++i) {
    text += NumberText(points.raw[i]) + "," + NumberText(points.referenceMasses[i]) + "\n";
    flights += NumberText(points.raw[i]) + "\n";
  }
  Write(path("points.csv"), text);
  Write(path("flights.csv"), flights);
  Write(path("flights.mzML"), SpectrumFile(points.raw));

  std::string table = "name,mz\n";
  std::string peaks = "raw\n";
  std::string references;
  std::vector<double> times;
  for (std::size_t i = 0; i < kCalibrantCount; ++i) {
    const double mass = kLowestMass + (kHighestMass - kLowestMass) * static_cast<double>(i) /
                                          static_cast<double>(kCalibrantCount - 1);
    const double time = Tof1FlightTime(kBenchTof1, mass);
    times.push_back(time);
    table += "calibrant " + std::to_string(i + 1) + "," + NumberText(mass) + "\n";
    peaks += NumberText(time) + "\n";
    references += NumberText(mass) + "\n";
  }
  Write(path("calibrants.csv"), table);
  Write(path("calibration-peaks.csv"), peaks);
  Write(path("calibrants.mzML"), SpectrumFile(times));
  Write(path("ref-masses.txt"), references);

  // The peer's three constants give t = ml2 + 1e6 / sqrt(ml1) * sqrt(m) + ml3 * m (the inverse
  // it evaluates), so ml2 = c1, ml1 = (1e6 / c2)^2, ml3 = c3: the law's own constants.
  constexpr double kPeerScale = 1e6;
  const double ml1 = (kPeerScale / kBenchTof1.c2) * (kPeerScale / kBenchTof1.c2);
  Write(path("tof-const.tsv"), NumberText(ml1) + "\t" + NumberText(kBenchTof1.c1) + "\t" +
                                   NumberText(kBenchTof1.c3) + "\n");
  const double off = 1.0 + kStartOffPpm * kPpm;
  Write(path("constants.txt"),
        "exact " + NumberText(kBenchTof1.c1) + "," + NumberText(kBenchTof1.c2) + "," +
            NumberText(kBenchTof1.c3) + "\nstart " + NumberText(kBenchTof1.c1 * off) + "," +
            NumberText(kBenchTof1.c2 * off) + "," + NumberText(kBenchTof1.c3 * off) + "\n");
  return 0;
}
