// The spectra of an mzML file for a caller that needs only the MS1 spectra whole: the records
// are cut from the bytes by their start tags, and an MSn spectrum is read no further than its
// header, which spares parsing its markup and arrays (most of the work of reading a run).
//
//   InputFile file("run.mzML");
//   try {
//     MzmlSpectrumScan scan(file, file.Name());
//     MzmlRecord spectrum;
//     while (scan.Next(spectrum)) {
//       if (spectrum.msLevel > 1) continue;  // id, index and msLevel only
//       ... spectrum.retentionTimeSeconds, spectrum.FindArray(MzmlArrayKind::kMz) ...
//     }
//   } catch (const DataError&) {
//     ... read the file front to back with MzmlReader instead ...
//   }
#pragma once

#include <memory>
#include <string>

#include "host/io/ByteSource.h"
#include "host/io/mzml/MzmlRecord.h"

namespace Tavix::Host {

/// Reads the spectra of an mzML document front to back, each from the bytes between its start
/// tag and the next one (the last one's up to the end of the spectrum list): memory bounded by
/// one record, a block of the file and the document's spectrum index.
///
/// The cut is sound only where every "<spectrum" in the bytes is a spectrum's start tag: in XML
/// a '<' is markup, so the document may hold no comment, CDATA section, processing instruction
/// or document type declaration up to the end of its spectrum list, and must be UTF-8 (a record
/// read alone knows no other encoding). A spectrum whose own markup states an MS level above 1
/// (one cvParam of the term, with no param group reference and no character reference in the
/// record that could state it otherwise) comes with its kind, id, index and msLevel alone;
/// every other spectrum is read whole, as MzmlReader reads a record (Start::kRecord), and comes
/// as MzmlReader gives it. Where the document has a spectrum index (indexListOffset), each
/// record's offset and id must be its entry's, and the entries as many as the records.
///
/// Where anything is not so, or a record cannot be read alone (a param group of the header, a
/// damaged record), Next throws DataError: the caller then reads the file with MzmlReader,
/// which gives the true result or the file's own fault. Beyond their header, MSn spectra are not
/// checked: their faults are found by whoever reads them whole.
class MzmlSpectrumScan {
 public:
  /// `source` stands at the document's start; one that can seek has its index read first.
  MzmlSpectrumScan(ByteSource& source, std::string name);
  ~MzmlSpectrumScan();
  MzmlSpectrumScan(const MzmlSpectrumScan&) = delete;
  MzmlSpectrumScan& operator=(const MzmlSpectrumScan&) = delete;

  /// The next spectrum into `spectrum` (all of its fields replaced); false after the last one.
  bool Next(MzmlRecord& spectrum);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace Tavix::Host
