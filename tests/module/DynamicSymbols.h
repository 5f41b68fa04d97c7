// ReadDefinedDynamicSymbols: the symbols a shared object exports, read from its file (the ELF
// dynamic symbol table, DynamicSymbolsElf.cpp, or the PE export table, DynamicSymbolsPe.cpp).
//
//   for (const std::string& name : ReadDefinedDynamicSymbols(path)) std::cout << name << '\n';
#pragma once

#include <string>
#include <vector>

namespace Tavix::Testing {

/// The names (as mangled) of the global and weak symbols that the 64-bit ELF file at `path`
/// defines in its dynamic symbol table: what `nm -D --defined-only` lists; on Windows the names
/// the DLL exports. Throws std::runtime_error when the file cannot be read or is no 64-bit ELF
/// file (on Windows: adds a test failure and returns what was read).
std::vector<std::string> ReadDefinedDynamicSymbols(const std::string& path);

/// Whether a mangled name belongs to namespace std (a standard-library template instantiated in
/// the module, which the standard library's own visibility attributes export).
bool IsStandardLibrarySymbol(const std::string& mangled);

/// The readable form of a mangled name, or the name itself.
std::string Demangle(const std::string& mangled);

}  // namespace Tavix::Testing
