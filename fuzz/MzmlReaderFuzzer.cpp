// Fuzz target for the mzML reader and writer: every input is the text of an mzML document, read
// whole and in small reads with the same outcome. It either gives records whose arrays hold the
// values they state, and then writing them unchanged and reading that back gives the same
// records; or one DataError whose message is a single line naming the file. Where the spectra
// can be cut from the bytes (MzmlSpectrumScan) of a document that reads, they are the reader's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/io/ByteSource.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/io/mzml/MzmlSpectrumScan.h"
#include "host/io/mzml/MzmlWriter.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

const std::string kSourceName = "fuzz.mzML";
/// The most bytes one small read gives: the ends of reads fall everywhere over the corpus.
constexpr std::size_t kMostBytesPerSmallRead = 7;

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "mzML document (%zu bytes): %s\n", text.size(), what);
  std::abort();
}

struct Outcome {
  std::vector<MzmlRecord> records;
  std::string message;  // empty when the document was read
};

Outcome Read(ByteSource& source) {
  Outcome outcome;
  try {
    MzmlReader reader(source, kSourceName);
    MzmlRecord record;
    while (reader.Next(record)) outcome.records.push_back(record);
  } catch (const DataError& error) {
    outcome.records.clear();
    outcome.message = error.what();
  }
  return outcome;
}

bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool SameRecords(const std::vector<MzmlRecord>& a, const std::vector<MzmlRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].kind != b[i].kind || a[i].arrays.size() != b[i].arrays.size() ||
        a[i].precursors.size() != b[i].precursors.size() || a[i].msLevel != b[i].msLevel) {
      return false;
    }
    for (std::size_t k = 0; k < a[i].arrays.size(); ++k) {
      if (!SameValues(a[i].arrays[k].values, b[i].arrays[k].values)) return false;
    }
  }
  return true;
}

/// The spectra of `text` cut from its bytes, compared with `records`, the reader's records of
/// it: the same spectra in the same order, with the same id, index and MS level, and each one
/// not given by its header alone with the same time and arrays. A cut that refuses is fine.
void CheckCut(std::string_view text, const std::vector<MzmlRecord>& records) {
  std::vector<const MzmlRecord*> spectra;
  for (const MzmlRecord& record : records) {
    if (record.kind == MzmlRecordKind::kSpectrum) spectra.push_back(&record);
  }
  std::vector<MzmlRecord> cut;
  try {
    Testing::SeekableTextSource source(text);
    MzmlSpectrumScan scan(source, kSourceName);
    MzmlRecord spectrum;
    while (scan.Next(spectrum)) cut.push_back(spectrum);
  } catch (const DataError&) {
    return;
  }
  if (cut.size() != spectra.size()) Fail("the cut gave other spectra", text);
  for (std::size_t i = 0; i < cut.size(); ++i) {
    const MzmlRecord& read = *spectra[i];
    if (cut[i].id != read.id || cut[i].index != read.index || cut[i].msLevel != read.msLevel) {
      Fail("the cut gave another spectrum", text);
    }
    if (cut[i].msLevel > 1 && cut[i].arrays.empty()) continue;
    if (cut[i].retentionTimeSeconds != read.retentionTimeSeconds ||
        cut[i].arrays.size() != read.arrays.size() ||
        cut[i].precursors.size() != read.precursors.size()) {
      Fail("the cut read a spectrum otherwise", text);
    }
    for (std::size_t k = 0; k < read.arrays.size(); ++k) {
      if (!SameValues(cut[i].arrays[k].values, read.arrays[k].values)) {
        Fail("the cut read an array otherwise", text);
      }
    }
  }
}

}  // namespace
}  // namespace Tavix::Host

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Tavix::Host;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Testing::ChunkedSource whole(text, text.size() + 1);
  Testing::ChunkedSource pieces(text, 1 + text.size() % kMostBytesPerSmallRead);
  const Outcome first = Read(whole);
  const Outcome second = Read(pieces);
  if (first.message != second.message) Fail("small reads gave another message", text);
  if (!SameRecords(first.records, second.records)) Fail("small reads gave other records", text);
  if (!first.message.empty()) {
    if (first.message.find('\n') != std::string::npos) Fail("a message of several lines", text);
    if (first.message.rfind(kSourceName + ": ", 0) != 0) Fail("a message without the file", text);
    return 0;
  }
  CheckCut(text, first.records);
  // Written unchanged (every array encoded again), the document reads back the same.
  std::ostringstream out;
  {
    Testing::ChunkedSource again(text, text.size() + 1);
    MzmlReader reader(again, kSourceName);
    MzmlWriter writer(reader, out, MzmlProcessing{"tavix-calib", "1", {{"fuzz", "a<&\"b"}}});
    MzmlRecord record;
    try {
      while (reader.Next(record)) {
        for (MzmlBinaryArray& array : record.arrays) array.replaced = true;
        writer.Write(record);
      }
      writer.Finish();
    } catch (const DataError&) {
      Fail("a document that reads failed to be written", text);
    }
  }
  const std::string written = out.str();
  Testing::ChunkedSource back(written, written.size() + 1);
  const Outcome reread = Read(back);
  if (!reread.message.empty()) Fail("the written document does not read back", text);
  if (!SameRecords(first.records, reread.records))
    Fail("the written document reads otherwise", text);
  return 0;
}
