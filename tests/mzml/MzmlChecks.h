// Checks of written mzML shared by the mzML tests: the index and checksum of an indexed
// document, and the text of two documents outside what a calibration changes.
#pragma once

#include <cstddef>
#include <string>

namespace Tavix::Host::Testing {

/// Checks (with EXPECT) an indexed document's index: every offset points at the start tag of
/// the record it names, the index list stands where indexListOffset says, and fileChecksum is
/// the SHA-1 of everything up to and including "<fileChecksum>". Returns how many offsets there
/// were.
std::size_t CheckIndex(const std::string& text);

/// `text` with what apply --model mz may change taken out: the base64 text of arrays and their
/// encodedLength, the value of each selected-ion m/z and isolation-window target cvParam, the
/// index after "</mzML>", the software and dataProcessing the writer adds, the counts of their
/// lists and every defaultDataProcessingRef of a spectrumList. Two documents that differ only in
/// those give the same text. Lines are compared with their leading whitespace.
std::string WithoutCalibratedParts(const std::string& text);

}  // namespace Tavix::Host::Testing
