// ReadDefinedDynamicSymbols on ELF platforms: the symbols a shared object exports, read from
// its dynamic symbol table.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "DynamicSymbols.h"

namespace Tavix::Testing {
namespace {

// The binding of a symbol sits in the high four bits of st_info (the ELF format's
// ELF64_ST_BIND, written out to keep the C cast of that macro out of this file).
constexpr unsigned kBindingShift = 4;

// Copies a T out of `bytes` at `offset`, refusing to read past the end.
template <class T>
T ReadAt(const std::vector<char>& bytes, std::size_t offset, const std::string& path) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
    throw std::runtime_error(path + ": truncated ELF file");
  }
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

std::vector<std::string> ReadDefinedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());

  const auto header = ReadAt<Elf64_Ehdr>(bytes, 0, path);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    throw std::runtime_error(path + ": no 64-bit ELF file");
  }
  const auto section = [&](std::size_t index) {
    return ReadAt<Elf64_Shdr>(bytes, header.e_shoff + index * sizeof(Elf64_Shdr), path);
  };

  std::vector<std::string> names;
  for (std::size_t s = 0; s < header.e_shnum; ++s) {
    const Elf64_Shdr symbols = section(s);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strings = section(symbols.sh_link);
    const std::size_t count = symbols.sh_size / sizeof(Elf64_Sym);
    // Entry 0 is the reserved null symbol.
    for (std::size_t i = 1; i < count; ++i) {
      const auto symbol = ReadAt<Elf64_Sym>(bytes, symbols.sh_offset + i * sizeof(Elf64_Sym), path);
      const unsigned binding = static_cast<unsigned>(symbol.st_info) >> kBindingShift;
      const bool exported =
          binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE;
      if (symbol.st_shndx == SHN_UNDEF || !exported) continue;
      const std::size_t nameOffset = strings.sh_offset + symbol.st_name;
      if (nameOffset >= bytes.size()) throw std::runtime_error(path + ": bad symbol name");
      names.emplace_back(bytes.data() + nameOffset,
                         strnlen(bytes.data() + nameOffset, bytes.size() - nameOffset));
    }
  }
  return names;
}

}  // namespace Tavix::Testing
