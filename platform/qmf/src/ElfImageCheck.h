// A check of an ELF shared object's headers against the file, made before the dynamic loader maps
// the file.
#pragma once

#include <string>

namespace Tavix::QMF::detail {

/// Why the ELF file at `path` cannot be mapped safely by this process, in words, or an empty
/// string when its ELF header and program headers are consistent with the file: the header is
/// complete, the file is of this process's class, byte order and machine, and the program
/// headers and every segment they describe lie within the file. A file that cannot be opened, is
/// no regular file or does not start with the ELF magic gives an empty string too, so that the
/// loader reports it in its own words. Reads only the headers.
std::string CheckElfImageFile(const std::string& path);

}  // namespace Tavix::QMF::detail
