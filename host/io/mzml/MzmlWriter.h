// MzmlWriter: the mzML document an MzmlReader reads, written again with the records' changed
// arrays and precursor values, everything else copied byte for byte in the input's order.
//
//   InputFile file("run.mzML");
//   MzmlReader reader(file, file.Name());
//   OutputFile out("calibrated.mzML");
//   MzmlWriter writer(reader, out.Stream(), processing);   // processing: MzmlProcessing
//   MzmlRecord record;
//   while (reader.Next(record)) {
//     ... change record.arrays[i].values (and set .replaced), precursor values ...
//     writer.Write(record);           // a record not written is copied unchanged
//   }
//   writer.Finish();                  // the index and the checksum of an indexed document
//   out.Commit();
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/io/mzml/MzmlReader.h"
#include "host/io/mzml/MzmlRecord.h"
#include "host/io/mzml/Sha1.h"

namespace Tavix::Host {

/// What the writer records about the processing: a software entry and a dataProcessing whose
/// last processingMethod is MS:1001485 "m/z calibration" with these userParams.
struct MzmlProcessing {
  std::string softwareName = "tavix-calib";
  std::string softwareVersion;
  /// (name, value) of each userParam, in order: the model, the constants, the command, ...
  std::vector<std::pair<std::string, std::string>> userParams;
};

/// Writes the document that `reader` reads to `out`, as the reader goes:
/// - every byte of the input between the changes stays as it was;
/// - an array marked `replaced` is encoded again at its precision and compression (its base64
///   text and encodedLength change); an array made by MzmlRecord::AddArray is put first in the
///   record's binaryDataArrayList (whose count grows);
/// - a precursor value that differs from what was read is written in its cvParam's value;
/// - the softwareList gets an entry for the program, the dataProcessingList a dataProcessing
///   with the processing methods of the spectra's default processing followed by the m/z
///   calibration, and the spectrumList names it as its default;
/// - an indexed input gives an indexed output: the index's offsets are those of the output, and
///   its fileChecksum is the output's SHA-1; a plain input gives a plain output.
/// The writer holds the index (each record's id and offset) and nothing that grows with the
/// records' size. Failures of `out` are its caller's to check (OutputFile::Commit reports them).
class MzmlWriter {
 public:
  MzmlWriter(MzmlReader& reader, std::ostream& out, MzmlProcessing processing);
  ~MzmlWriter();
  MzmlWriter(const MzmlWriter&) = delete;
  MzmlWriter& operator=(const MzmlWriter&) = delete;

  /// Writes `record`, the one reader.Next gave last, with its changes.
  void Write(const MzmlRecord& record);
  /// After reader.Next returned false: the rest of the document. Nothing is written after it.
  void Finish();

  /// Bytes written so far.
  std::uint64_t BytesWritten() const { return m_written; }

 private:
  friend class MzmlReader;
  struct Edit;

  void WriteUnchanged(MzmlRecordKind kind, const std::string& id, MzmlSpan element);
  std::uint64_t InputWritten() const { return m_copied; }

  void Emit(std::string_view text);
  void CopyInputTo(std::uint64_t position);
  /// Handles the reader's marks that start before `limit`; false when one must wait for a
  /// later mark that has not been read yet.
  bool HandleMarks(std::uint64_t limit);
  void StartRecord(MzmlRecordKind kind, const std::string& id, MzmlSpan element);
  void ReplaceCount(MzmlSpan startTag, std::uint64_t added);
  std::string SoftwareElement(std::string_view indent, std::string_view step) const;
  std::string DataProcessingElement(std::string_view indent, std::string_view step) const;
  std::string ArrayElement(const MzmlBinaryArray& array, std::string_view indent,
                           std::string_view step) const;
  std::string UniqueId(const std::string& wanted) const;

  MzmlReader& m_reader;
  std::ostream& m_out;
  MzmlProcessing m_processing;
  std::string m_softwareId;
  std::string m_dataProcessingId;
  /// The processing methods (verbatim) of each dataProcessing of the input, by its id.
  std::vector<std::pair<std::string, std::string>> m_methods;
  std::uint64_t m_highestOrder = 0;
  std::string m_defaultProcessing;  // the spectrumList's defaultDataProcessingRef as read

  std::uint64_t m_copied = 0;  // input bytes written (or replaced) so far
  std::uint64_t m_written = 0;
  bool m_documentEnded = false;  // "</mzML>" was written: the input's index is not copied
  bool m_finished = false;
  Sha1 m_checksum;
  std::vector<std::pair<std::string, std::uint64_t>> m_spectrumOffsets;
  std::vector<std::pair<std::string, std::uint64_t>> m_chromatogramOffsets;
  std::string m_encoded;  // scratch for one array's text
};

}  // namespace Tavix::Host
