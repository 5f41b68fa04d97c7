// tavix-bench-mzml: the pieces of the side-by-side mzML measurements (bench/mzml-bench.sh).
//
//   tavix-bench-mzml read FILE     reads every record with MzmlReader (arrays decoded)
//   tavix-bench-mzml ms1 FILE      what recalibrate's first pass reads: the MS1 spectra's m/z
//                                  by MzmlReader, front to back (every record parsed)
//   tavix-bench-mzml cut FILE      the same by MzmlSpectrumScan (MSn spectra by their header)
//   tavix-bench-mzml floor FILE    the floor: finds each <binary> text and decodes its base64
//   tavix-bench-mzml markup FILE   expat alone, no handlers, on the file without its <binary>
//                                  texts (what the reader feeds it): the bound of the XML parsing
//   tavix-bench-mzml sha1 FILE [portable]
//                                  the SHA-1 of the file (as the writer hashes its output), with
//                                  the SHA instructions where there are, or the portable code
//   tavix-bench-mzml make N DIR    writes DIR/flights.mzML and DIR/flights.csv: N flight times
//                                  in spectra of kPeaksPerSpectrum, the same values in both
#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/io/InputFile.h"
#include "host/io/mzml/Base64.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/io/mzml/MzmlSpectrumScan.h"
#include "host/io/mzml/Sha1.h"
#include "host/io/mzml/ZlibCodec.h"
#include "host/text/NumberText.h"

namespace {

using namespace Tavix::Host;

/// Peaks per spectrum of the made run: a high-resolution TOF spectrum's centroids.
constexpr std::size_t kPeaksPerSpectrum = 10000;
/// The flight times span that of the ESI tuning mix (m/z 100 to 3000 at c2 = 1500 ns/Da^0.5).
constexpr double kFirstFlightTime = 15000.0;
constexpr double kLastFlightTime = 82000.0;
constexpr std::size_t kReadChunk = 1 << 18;

int Read(const char* path) {
  InputFile file(path);
  MzmlReader reader(file, file.Name());
  MzmlRecord record;
  double sum = 0.0;
  std::size_t values = 0;
  while (reader.Next(record)) {
    for (const MzmlBinaryArray& array : record.arrays) {
      for (double value : array.values) sum += value;
      values += array.values.size();
    }
  }
  std::printf("%zu values, sum %.17g\n", values, sum);
  return 0;
}

/// The MS1 spectra's m/z summed, their count and that of the others, from `next`.
template <typename NextSpectrum>
int SumMs1(NextSpectrum next) {
  MzmlRecord spectrum;
  double sum = 0.0;
  std::size_t ms1 = 0;
  std::size_t msn = 0;
  while (next(spectrum)) {
    if (spectrum.msLevel > 1) {
      ++msn;
      continue;
    }
    ++ms1;
    if (const MzmlBinaryArray* mz = spectrum.FindArray(MzmlArrayKind::kMz)) {
      for (double value : mz->values) sum += value;
    }
  }
  std::printf("%zu MS1 spectra, %zu others, m/z sum %.17g\n", ms1, msn, sum);
  return 0;
}

int ReadMs1(const char* path) {
  InputFile file(path);
  MzmlReader reader(file, file.Name());
  return SumMs1([&](MzmlRecord& spectrum) { return reader.NextSpectrum(spectrum); });
}

int CutMs1(const char* path) {
  InputFile file(path);
  MzmlSpectrumScan scan(file, file.Name());
  return SumMs1([&](MzmlRecord& spectrum) { return scan.Next(spectrum); });
}

/// What any reader must do at least: find each array's text and decode its base64 (and inflate
/// it where it is compressed, which the floor tells from the bytes: a zlib stream starts 0x78).
int Floor(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 1;
  std::string text;
  std::vector<char> chunk(kReadChunk);
  std::vector<unsigned char> bytes;
  std::vector<unsigned char> inflated;
  double sum = 0.0;
  std::size_t values = 0;
  auto decode = [&](std::string_view base64) {
    if (!DecodeBase64(base64, bytes)) std::abort();
    const std::vector<unsigned char>* data = &bytes;
    if (!bytes.empty() && bytes[0] == 0x78 && InflateZlib(bytes, inflated)) data = &inflated;
    for (std::size_t i = 0; i + 8 <= data->size(); i += 8) {
      double v;
      std::memcpy(&v, data->data() + i, 8);
      sum += v;
    }
    values += data->size() / 8;
  };
  std::size_t read;
  while ((read = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    text.append(chunk.data(), read);
    std::size_t done = 0;
    for (;;) {
      const std::size_t open = text.find("<binary>", done);
      if (open == std::string::npos) break;
      const std::size_t close = text.find("</binary>", open);
      if (close == std::string::npos) break;
      decode(std::string_view(text).substr(open + 8, close - open - 8));
      done = close + 9;
    }
    text.erase(0, done == 0 ? (text.size() > 16 ? text.size() - 16 : 0) : done);
  }
  std::fclose(file);
  std::printf("%zu values, sum %.17g\n", values, sum);
  return 0;
}

/// What the reader cannot go below while expat parses the markup: expat with no handlers on the
/// file's bytes with every "<binary>...</binary>" text left out, fed in blocks as the reader
/// feeds it.
int Markup(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 1;
  XML_Parser parser = XML_ParserCreate(nullptr);
  std::string text;
  std::string fed;
  std::vector<char> chunk(kReadChunk);
  std::size_t read;
  std::size_t total = 0;
  bool ok = true;
  for (;;) {
    read = std::fread(chunk.data(), 1, chunk.size(), file);
    text.append(chunk.data(), read);
    std::size_t done = 0;
    fed.clear();
    for (;;) {
      const std::size_t open = text.find("<binary>", done);
      if (open == std::string::npos) break;
      const std::size_t close = text.find("</binary>", open);
      if (close == std::string::npos) break;
      fed.append(text, done, open + 8 - done);
      done = close;
    }
    const std::size_t keep = read == 0 ? 0 : std::min<std::size_t>(text.size() - done, 16);
    const std::size_t open = text.find("<binary>", done);
    const std::size_t until = open != std::string::npos ? open : text.size() - keep;
    fed.append(text, done, until - done);
    text.erase(0, until);
    total += fed.size();
    if (XML_Parse(parser, fed.data(), static_cast<int>(fed.size()), read == 0) ==
        XML_STATUS_ERROR) {
      ok = false;
      break;
    }
    if (read == 0) break;
  }
  XML_ParserFree(parser);
  std::fclose(file);
  std::printf("%zu bytes of markup parsed%s\n", total, ok ? "" : " (the XML is damaged)");
  return ok ? 0 : 1;
}

int HashFile(const char* path, Sha1::Engine engine) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 1;
  std::vector<char> chunk(kReadChunk);
  Sha1 digest(engine);
  std::size_t read;
  while ((read = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    digest.Update(chunk.data(), read);
  }
  std::fclose(file);
  const bool accelerated = engine == Sha1::Engine::kFastest && Sha1::HasAcceleratedEngine();
  std::printf("%s (%s)\n", digest.FinishHex().c_str(),
              accelerated ? "SHA instructions" : "portable code");
  return 0;
}

int Make(std::size_t count, const std::string& dir) {
  std::ofstream mzml(dir + "/flights.mzML", std::ios::binary);
  std::ofstream csv(dir + "/flights.csv", std::ios::binary);
  csv << "raw\n";
  const std::size_t spectra = (count + kPeaksPerSpectrum - 1) / kPeaksPerSpectrum;
  mzml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          "<mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\">\n"
          "  <cvList count=\"2\">\n"
          "    <cv id=\"MS\" fullName=\"PSI-MS\" URI=\"psi-ms.obo\"/>\n"
          "    <cv id=\"UO\" fullName=\"Unit Ontology\" URI=\"unit.obo\"/>\n"
          "  </cvList>\n"
          "  <softwareList count=\"1\">\n"
          "    <software id=\"maker\" version=\"1\"/>\n"
          "  </softwareList>\n"
          "  <dataProcessingList count=\"1\">\n"
          "    <dataProcessing id=\"dp\">\n"
          "      <processingMethod order=\"0\" softwareRef=\"maker\"/>\n"
          "    </dataProcessing>\n"
          "  </dataProcessingList>\n"
          "  <run id=\"run\">\n"
          "    <spectrumList count=\""
       << spectra << "\" defaultDataProcessingRef=\"dp\">\n";
  std::size_t made = 0;
  std::vector<unsigned char> bytes;
  std::string text;
  char line[64];
  for (std::size_t s = 0; s < spectra; ++s) {
    const std::size_t n = std::min(kPeaksPerSpectrum, count - made);
    bytes.resize(n * 8);
    for (std::size_t i = 0; i < n; ++i) {
      // Evenly spread, with a few digits after the point as an instrument's centroids have.
      const double t =
          kFirstFlightTime + (kLastFlightTime - kFirstFlightTime) *
                                 (static_cast<double>(i) + 0.37 * static_cast<double>(s % 7)) /
                                 static_cast<double>(kPeaksPerSpectrum);
      std::memcpy(bytes.data() + i * 8, &t, 8);
      const int length = std::snprintf(line, sizeof line, "%.17g\n", t);
      csv.write(line, length);
    }
    text.clear();
    AppendBase64(bytes.data(), bytes.size(), text);
    mzml << "      <spectrum index=\"" << s << "\" id=\"scan=" << s + 1
         << "\" defaultArrayLength=\"" << n
         << "\">\n        <binaryDataArrayList count=\"1\">\n"
            "          <binaryDataArray encodedLength=\""
         << text.size()
         << "\">\n"
            "            <cvParam cvRef=\"MS\" accession=\"MS:1000523\" name=\"64-bit float\"/>\n"
            "            <cvParam cvRef=\"MS\" accession=\"MS:1000576\" name=\"no compression\"/>\n"
            "            <cvParam cvRef=\"MS\" accession=\"MS:1000786\" name=\"non-standard data "
            "array\" "
            "value=\"flight time\" unitCvRef=\"UO\" unitAccession=\"UO:0000150\" "
            "unitName=\"nanosecond\"/>\n"
            "            <binary>"
         << text
         << "</binary>\n"
            "          </binaryDataArray>\n        </binaryDataArrayList>\n      </spectrum>\n";
    made += n;
  }
  mzml << "    </spectrumList>\n  </run>\n</mzML>\n";
  return mzml && csv ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "ms1") == 0) return ReadMs1(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "cut") == 0) return CutMs1(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "floor") == 0) return Floor(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "markup") == 0) return Markup(argv[2]);
  if ((argc == 3 || (argc == 4 && std::strcmp(argv[3], "portable") == 0)) &&
      std::strcmp(argv[1], "sha1") == 0) {
    return HashFile(argv[2], argc == 4 ? Sha1::Engine::kPortable : Sha1::Engine::kFastest);
  }
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
    return Make(std::strtoull(argv[2], nullptr, 10), argv[3]);
  }
  std::cerr << "usage: tavix-bench-mzml read|ms1|cut|floor|markup FILE | sha1 FILE [portable] | "
               "make N DIR\n";
  return 2;
}
