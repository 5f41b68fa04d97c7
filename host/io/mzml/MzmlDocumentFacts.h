// What MzmlReader tells MzmlWriter about the document beyond its records: the places where the
// writer adds or changes something, and the names it must not reuse. Not for other users.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "host/io/mzml/MzmlRecord.h"

namespace Tavix::Host::detail {

enum class MzmlMarkKind {
  kSoftwareListStart,        // span: the start tag (its count grows by one)
  kSoftwareListEnd,          // span: "</softwareList>" (the writer's software goes before it)
  kDataProcessingListStart,  // span: the start tag (its count grows by one)
  kProcessingMethod,         // span: the whole element; dataProcessingId, order
  kDataProcessingListEnd,    // span: "</dataProcessingList>"
  kSpectrumListStart,        // span: the start tag (its defaultDataProcessingRef changes)
  kChromatogramListStart,    // span: the start tag
  kRunEnd,                   // span: "</run>"
  kMzmlEnd,                  // span: "</mzML>" (an indexed document's index follows)
};

struct MzmlMark {
  MzmlMarkKind kind;
  MzmlSpan span;
  std::string dataProcessingId;  // kProcessingMethod: the dataProcessing it belongs to
  std::uint64_t order = 0;       // kProcessingMethod: its order attribute
};

struct MzmlDocumentFacts {
  bool indexed = false;
  /// The ids the document's cvList gives the PSI-MS vocabulary and the unit ontology.
  std::string psiMsCv = "MS";
  std::string unitCv = "UO";
  /// The ids of the document's software and dataProcessing entries.
  std::set<std::string> ids;
  /// The marks read but not yet taken by the writer, in file order (kept only while a writer is
  /// attached).
  std::deque<MzmlMark> marks;
  /// The whole document has been read.
  bool ended = false;
};

}  // namespace Tavix::Host::detail
