// Reading a peaks file on a second thread while the caller works on the chunks already read,
// so that parsing and the caller's work (conversion, formatting, writing) overlap.
//
//   ReadPeaksAhead(file, "peaks.csv", 65536, [&](const std::vector<Peak>& chunk) { ... });
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/calibrate/PeaksFile.h"
#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// ReadPeaksInChunks with the reading on a thread of its own: `consume` runs on the calling
/// thread, chunk by chunk in file order, while the next chunk is read; at most two chunks are
/// held at a time (the one consumed and the one read), so memory stays bounded. `source` is
/// used only by the reading thread while this runs. A fault of the file is thrown here after
/// the chunks before it were consumed; an exception of `consume` stops the reading and is
/// thrown on. The reading thread has ended when this returns or throws. Where the process may
/// run on one processor only, the reading runs on the calling thread, with the same chunks.
void ReadPeaksAhead(ByteSource& source, const std::string& sourceName, std::size_t chunkSize,
                    const std::function<void(const std::vector<Peak>&)>& consume);

}  // namespace Tavix::Host
