// ReadDefinedDynamicSymbols: the symbols a shared object exports, read from its ELF file.
#include "DynamicSymbols.h"

#include <cxxabi.h>
#include <elf.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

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

bool IsStandardLibrarySymbol(const std::string& mangled) {
  // <mangled-name> ::= _Z [special prefix] [N [cv- and ref-qualifiers]] <std prefix> ...
  if (mangled.rfind("_Z", 0) != 0) return false;
  std::size_t at = 2;
  // Virtual table, type information, its name, or a guard variable.
  if (mangled.compare(at, 2, "TV") == 0 || mangled.compare(at, 2, "TI") == 0 ||
      mangled.compare(at, 2, "TS") == 0 || mangled.compare(at, 2, "GV") == 0) {
    at += 2;
  }
  if (at < mangled.size() && mangled[at] == 'Z') ++at;  // an entity local to a function
  if (at < mangled.size() && mangled[at] == 'N') {
    ++at;
    while (at < mangled.size() && std::strchr("rVKRO", mangled[at]) != nullptr) ++at;
  }
  // "St" is std::, and "Sa", "Sb", "Ss", "Si", "So", "Sd" its abbreviated classes.
  return at + 1 < mangled.size() && mangled[at] == 'S' &&
         std::islower(static_cast<unsigned char>(mangled[at + 1])) != 0;
}

std::string Demangle(const std::string& mangled) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : mangled;
}

}  // namespace Tavix::Testing
