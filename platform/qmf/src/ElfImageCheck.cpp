// The ELF header check of module files: read the header and each program header, compare them
// with the file's size and with this process's ELF class, byte order and machine.
#include "ElfImageCheck.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <type_traits>

namespace Tavix::QMF::detail {
namespace {

// The pointer size of this process picks the 32-bit or 64-bit header layouts. They fit only files
// of the same class, so CheckHeaders compares the class before it reads a whole header.
constexpr bool kIs64Bit = sizeof(void*) == 8;
using ElfHeader = std::conditional_t<kIs64Bit, Elf64_Ehdr, Elf32_Ehdr>;
using ProgramHeader = std::conditional_t<kIs64Bit, Elf64_Phdr, Elf32_Phdr>;

constexpr unsigned char kOwnClass = kIs64Bit ? ELFCLASS64 : ELFCLASS32;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr unsigned char kOwnByteOrder = ELFDATA2MSB;
#else
constexpr unsigned char kOwnByteOrder = ELFDATA2LSB;
#endif

// The e_machine value of this process's own code; 0 where it is not known here (then the
// machine is left for the loader to check).
#if defined(__x86_64__)
constexpr unsigned kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kOwnMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kOwnMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kOwnMachine = EM_ARM;
#elif defined(__powerpc64__)
constexpr unsigned kOwnMachine = EM_PPC64;
#elif defined(__riscv)
constexpr unsigned kOwnMachine = EM_RISCV;
#elif defined(__s390x__)
constexpr unsigned kOwnMachine = EM_S390;
#else
constexpr unsigned kOwnMachine = 0;
#endif

const char* const kDamaged = "the module file is damaged or truncated";

std::string ClassName(unsigned char elfClass) {
  switch (elfClass) {
    case ELFCLASS32:
      return "32-bit";
    case ELFCLASS64:
      return "64-bit";
    default:
      // to_string receives the byte promoted to int, so a class byte of 7 reads "unknown class 7"
      // rather than a raw character.
      return "unknown class " + std::to_string(elfClass);
  }
}

std::string ByteOrderName(unsigned char byteOrder) {
  switch (byteOrder) {
    case ELFDATA2LSB:
      return "little-endian";
    case ELFDATA2MSB:
      return "big-endian";
    default:
      return "unknown byte order " + std::to_string(byteOrder);
  }
}

/// Reads `size` bytes at `offset` into `out`; false when the stream cannot give them all.
bool ReadAt(std::ifstream& file, std::uint64_t offset, void* out, std::size_t size) {
  // Offsets come from the file and may exceed the signed range of a stream position; unchecked,
  // such a value could turn negative in the cast.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) return false;
  file.seekg(static_cast<std::streamoff>(offset));
  file.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
  // After a short read gcount still holds the number of bytes obtained, and CheckHeaders relies on
  // this for very small files. The stream is then in a failed state and needs clear() before
  // further reads.
  return file.gcount() == static_cast<std::streamsize>(size);
}

/// Whether [offset, offset + length) lies within a file of `fileSize` bytes, without overflow.
bool WithinFile(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
  // The first test keeps the subtraction from wrapping, and no sum is formed that could overflow.
  // With a 100-byte file, offset 90 and length 20, the test is 20 <= 10, so the range is refused.
  return offset <= fileSize && length <= fileSize - offset;
}

// Returns the reason for refusal, or an empty string when there is no objection. The order
// matters: the identification bytes are checked first because they decide whether the later
// multi-byte fields can be read with this process's layout and byte order.
std::string CheckHeaders(std::ifstream& file, std::uint64_t fileSize) {
  unsigned char ident[EI_NIDENT] = {};
  const std::size_t identRead =
      ReadAt(file, 0, ident, sizeof ident) ? sizeof ident : static_cast<std::size_t>(file.gcount());
  // A file without the ELF magic gets no objection here, even if it has only 3 bytes. A 10-byte
  // file that starts with the magic passes this line and is reported as truncated by the next.
  if (identRead < SELFMAG || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return {};
  if (identRead < sizeof ident) return std::string(kDamaged) + " (it ends inside its ELF header)";
  if (ident[EI_CLASS] != kOwnClass) {
    return "the module file is built for another platform (" + ClassName(ident[EI_CLASS]) +
           " ELF, this process is " + ClassName(kOwnClass) + ")";
  }
  if (ident[EI_DATA] != kOwnByteOrder) {
    return "the module file is built for another platform (" + ByteOrderName(ident[EI_DATA]) +
           " ELF, this process is " + ByteOrderName(kOwnByteOrder) + ")";
  }
  file.clear();
  ElfHeader header;
  if (!ReadAt(file, 0, &header, sizeof header)) {
    return std::string(kDamaged) + " (it ends inside its ELF header)";
  }
  if (kOwnMachine != 0 && header.e_machine != kOwnMachine) {
    return "the module file is built for another processor (ELF machine " +
           std::to_string(header.e_machine) + ", this process is machine " +
           std::to_string(kOwnMachine) + ")";
  }
  if (header.e_phnum == 0) return {};  // nothing to map: the loader refuses it in its own words
  // The loop below steps by sizeof(ProgramHeader), so a table with any other entry size would be
  // read at the wrong places.
  if (header.e_phentsize != sizeof(ProgramHeader)) {
    return std::string(kDamaged) + " (program header size " + std::to_string(header.e_phentsize) +
           ", expected " + std::to_string(sizeof(ProgramHeader)) + ")";
  }
  // e_phnum has 16 bits and is widened before multiplying, so the product cannot overflow: at most
  // 65535 * 56 = 3669960 bytes for 64-bit files.
  const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(ProgramHeader);
  if (!WithinFile(header.e_phoff, tableSize, fileSize)) {
    return std::string(kDamaged) + " (its program headers lie beyond the end of the file)";
  }
  for (unsigned index = 0; index < header.e_phnum; ++index) {
    ProgramHeader segment;
    // The whole table was found to lie within the file, so this offset cannot wrap.
    if (!ReadAt(file, header.e_phoff + index * std::uint64_t{sizeof segment}, &segment,
                sizeof segment)) {
      return std::string(kDamaged) + " (its program headers cannot be read)";
    }
    // p_filesz is compared, not p_memsz, because the zero-filled tail of a segment takes no room
    // in the file. Touching a mapped page that lies wholly past the file's end would kill the
    // process with a signal instead of giving an error. With offset 4096, p_filesz 8192 and a
    // 10000-byte file, 8192 exceeds the remaining 5904 and the message gives the end as byte
    // 12288.
    if (!WithinFile(segment.p_offset, segment.p_filesz, fileSize)) {
      return std::string(kDamaged) + " (segment " + std::to_string(index) + " ends at byte " +
             std::to_string(std::uint64_t{segment.p_offset} + segment.p_filesz) +
             ", the file at byte " + std::to_string(fileSize) + ")";
    }
  }
  return {};
}

}  // namespace

std::string CheckElfImageFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::path filePath(path);
  // An empty result means no objection, not a valid module: a missing path, a directory or a file
  // that cannot be opened also ends this way. The error_code overloads report failures without
  // throwing.
  if (!std::filesystem::is_regular_file(filePath, error)) return {};
  const std::uintmax_t fileSize = std::filesystem::file_size(filePath, error);
  // On failure file_size returns the largest possible value, which would let every range check
  // pass, so the error is tested before the size is used.
  if (error) return {};
  std::ifstream file(filePath, std::ios::binary);
  if (!file) return {};
  return CheckHeaders(file, fileSize);
}

}  // namespace Tavix::QMF::detail
