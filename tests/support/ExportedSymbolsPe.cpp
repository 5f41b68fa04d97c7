// ExportedSymbols on Windows: the names of a DLL's PE export table, read from the file.
//
// The layout read here: the DOS header's e_lfanew (offset 0x3C) locates "PE\0\0" and the COFF
// file header; the optional header (PE32+ for 64-bit images) holds the data directories, the
// first of which is the export directory; the section table maps its relative virtual addresses
// (RVAs) to file offsets; the export directory's name pointer table lists an RVA per name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "support/ExportedSymbols.h"

namespace Tavix::Testing {
namespace {

constexpr std::size_t kPeOffsetField = 0x3C;       // e_lfanew in the DOS header
constexpr std::size_t kCoffHeaderSize = 20;        // after the 4-byte signature
constexpr std::uint16_t kPe32PlusMagic = 0x20B;    // optional header of a 64-bit image
constexpr std::size_t kPe32PlusDirectories = 112;  // data directories in that header
constexpr std::size_t kPe32Directories = 96;       // ... and in a 32-bit one
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kExportNameCount = 24;     // NumberOfNames in the export directory
constexpr std::size_t kExportNamePointers = 32;  // AddressOfNames

class PeFile {
 public:
  explicit PeFile(const std::string& path) : m_path(path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot be read");
    m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  template <class T>
  T At(std::size_t offset) const {
    if (offset > m_bytes.size() || m_bytes.size() - offset < sizeof(T)) Fail("truncated");
    T value;
    std::memcpy(&value, m_bytes.data() + offset, sizeof value);
    return value;
  }

  std::string StringAt(std::size_t offset) const {
    if (offset >= m_bytes.size()) Fail("a name lies beyond the file");
    const char* start = m_bytes.data() + offset;
    const void* end = std::memchr(start, '\0', m_bytes.size() - offset);
    if (end == nullptr) Fail("an unterminated name");
    return std::string(start, static_cast<const char*>(end));
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(m_path + ": " + what);
  }

 private:
  std::string m_path;
  std::vector<char> m_bytes;
};

std::set<std::string> ReadExportNames(const PeFile& file) {
  if (file.At<std::uint16_t>(0) != 0x5A4D) file.Fail("no MZ header");  // "MZ"
  const std::size_t pe = file.At<std::uint32_t>(kPeOffsetField);
  if (file.At<std::uint32_t>(pe) != 0x00004550) file.Fail("no PE signature");  // "PE\0\0"
  const std::size_t coff = pe + 4;
  const std::uint16_t sectionCount = file.At<std::uint16_t>(coff + 2);
  const std::uint16_t optionalSize = file.At<std::uint16_t>(coff + 16);
  const std::size_t optional = coff + kCoffHeaderSize;
  const bool plus = file.At<std::uint16_t>(optional) == kPe32PlusMagic;
  const std::size_t directories = optional + (plus ? kPe32PlusDirectories : kPe32Directories);
  const std::uint32_t exportRva = file.At<std::uint32_t>(directories);
  std::set<std::string> names;
  if (exportRva == 0) return names;  // no export table at all

  const std::size_t sections = optional + optionalSize;
  const auto fileOffset = [&](std::uint32_t rva) -> std::size_t {
    for (std::size_t s = 0; s < sectionCount; ++s) {
      const std::size_t header = sections + s * kSectionHeaderSize;
      const std::uint32_t virtualSize = file.At<std::uint32_t>(header + 8);
      const std::uint32_t virtualAddress = file.At<std::uint32_t>(header + 12);
      const std::uint32_t rawSize = file.At<std::uint32_t>(header + 16);
      const std::uint32_t rawOffset = file.At<std::uint32_t>(header + 20);
      const std::uint32_t size = virtualSize > rawSize ? virtualSize : rawSize;
      if (rva >= virtualAddress && rva - virtualAddress < size) {
        return std::size_t{rawOffset} + (rva - virtualAddress);
      }
    }
    file.Fail("an address outside every section");
  };
  const std::size_t exports = fileOffset(exportRva);
  const std::uint32_t nameCount = file.At<std::uint32_t>(exports + kExportNameCount);
  const std::size_t namePointers =
      fileOffset(file.At<std::uint32_t>(exports + kExportNamePointers));
  for (std::size_t i = 0; i < nameCount; ++i) {
    names.insert(file.StringAt(fileOffset(file.At<std::uint32_t>(namePointers + 4 * i))));
  }
  return names;
}

}  // namespace

std::set<std::string> ExportedSymbols(const std::string& path) {
  try {
    return ReadExportNames(PeFile(path));
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    return {};
  }
}

}  // namespace Tavix::Testing
