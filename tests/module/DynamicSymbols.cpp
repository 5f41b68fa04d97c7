// IsStandardLibrarySymbol and Demangle: telling and reading the mangled names a module exports.
#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DynamicSymbols.h"

namespace Tavix::Testing {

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
