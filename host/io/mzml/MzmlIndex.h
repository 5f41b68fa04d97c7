// The spectrum index of an indexed mzML file, read from its end (indexListOffset) without
// reading the spectra before it.
//
//   InputFile file("run.mzML");
//   if (auto offset = FindIndexedSpectrum(file, "scan=42")) {   // or "41": by position
//     file.SeekTo(*offset);
//     MzmlReader reader(file, file.Name(), MzmlReader::Start::kRecord);
//   }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// The spectrum entries of an indexed mzML file's index, in the index's order.
struct MzmlSpectrumIndex {
  std::vector<std::string> ids;        // each entry's idRef
  std::vector<std::uint64_t> offsets;  // where its spectrum's start tag stands, as the index says
  std::uint64_t listOffset = 0;        // where the index list starts (indexListOffset)
};

/// The spectrum index of the indexed mzML document in `source` (a source that can seek, whose
/// size is known), read with expat from the index list that the file's indexListOffset points at;
/// nothing when the file has no such index or the index list is not as it should be. The
/// offsets are as the file states them, unchecked against the spectra. Leaves the source at an
/// unspecified place.
std::optional<MzmlSpectrumIndex> ReadSpectrumIndex(ByteSource& source);

/// Where the spectrum `selector` names (its position counting from 0 when it is all digits, its
/// id otherwise) starts, by the index of the indexed mzML document in `source` (a source that can
/// seek, whose size is known): the index list that the file's indexListOffset points at, read
/// with expat. Nothing when the file has no such index, the index does not list the spectrum, or
/// anything about the index is not as it should be; the caller then reads the file front to back.
/// Leaves the source at an unspecified place.
std::optional<std::uint64_t> FindIndexedSpectrum(ByteSource& source, const std::string& selector);

}  // namespace Tavix::Host
