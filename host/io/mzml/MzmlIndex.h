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

#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// Where the spectrum `selector` names (its position counting from 0 when it is all digits, its
/// id otherwise) starts, by the index of the indexed mzML document in `source` (a source that can
/// seek, whose size is known): the index list that the file's indexListOffset points at, read
/// with expat. Nothing when the file has no such index, the index does not list the spectrum, or
/// anything about the index is not as it should be; the caller then reads the file front to back.
/// Leaves the source at an unspecified place.
std::optional<std::uint64_t> FindIndexedSpectrum(ByteSource& source, const std::string& selector);

}  // namespace Tavix::Host
