// MzmlReader: the spectra and chromatograms of an mzML 1.1 file (plain or indexed), one at a
// time, in the file's order, in memory bounded by one record; expat parses the XML.
//
//   InputFile file("run.mzML");
//   MzmlReader reader(file, file.Name());
//   MzmlRecord spectrum;
//   while (reader.NextSpectrum(spectrum)) {          // throws DataError on a damaged file
//     const MzmlBinaryArray* mz = spectrum.FindArray(MzmlArrayKind::kMz);
//     ... spectrum.id, spectrum.msLevel, spectrum.retentionTimeSeconds, mz->values ...
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/io/ByteSource.h"
#include "host/io/mzml/MzmlRecord.h"

namespace Tavix::Host {

class MzmlWriter;
namespace detail {
struct MzmlDocumentFacts;
}

/// True when `head`, the first bytes of a file (a few hundred are enough), is an mzML document:
/// an optional byte-order mark, the XML declaration, then (after comments and whitespace) the
/// root element `<mzML` or `<indexedmzML`. The test the commands use to tell mzML from CSV.
bool LooksLikeMzml(std::string_view head);

/// Reads an mzML document from a byte source, front to back. Each record's arrays are decoded
/// (base64, then zlib where the array says so) into doubles and checked: a damaged file (XML
/// that is not well formed or ends early, base64 that is not, an encodedLength that is not the
/// text's length, zlib data that does not inflate, an array whose length is not the record's
/// defaultArrayLength (or its own arrayLength), a precision it does not state) throws DataError
/// with one line: "<name>: spectrum 'ID' (index N): <the problem>". Arrays in a numpress encoding
/// are refused the same way, naming the spectrum and the encoding.
///
/// Memory: the current record, its arrays, and the bytes of the file from the start of the
/// current record (from the last byte an attached MzmlWriter has written, when there is one).
/// The document's header (before the first record) is kept while a writer waits for it.
///
/// Not thread-safe; one reader per source. The reader must outlive an attached MzmlWriter.
class MzmlReader {
 public:
  /// Where the source stands: at the start of a document, or at the start tag of one record of
  /// it (a place its index gives); then Next gives that record and nothing after it, and the
  /// record's arrays must state their terms themselves (no param groups of the header).
  enum class Start { kDocument, kRecord };

  MzmlReader(ByteSource& source, std::string name, Start start = Start::kDocument);
  ~MzmlReader();
  MzmlReader(const MzmlReader&) = delete;
  MzmlReader& operator=(const MzmlReader&) = delete;

  /// The next spectrum or chromatogram into `record` (all of its fields replaced); false at the
  /// end of the document. An attached writer is given the record before this one unchanged
  /// if the caller did not write it.
  bool Next(MzmlRecord& record);
  /// Next, skipping chromatograms (an attached writer copies them as they are).
  bool NextSpectrum(MzmlRecord& spectrum);

  /// Whether the document is an indexedmzML; known once the first record was read (or the end).
  bool Indexed() const;
  /// The name messages use for the file.
  const std::string& Name() const;

 private:
  friend class MzmlWriter;
  struct Impl;
  /// The writer's view of the document.
  detail::MzmlDocumentFacts& Facts();
  std::string_view Bytes(MzmlSpan span) const;
  /// Up to `most` of the bytes held just before `position`.
  std::string_view BytesBefore(std::uint64_t position, std::size_t most) const;
  void Attach(MzmlWriter* writer);
  /// The writer has written the record handed out last.
  void RecordWritten();

  std::unique_ptr<Impl> m_impl;
};

}  // namespace Tavix::Host
