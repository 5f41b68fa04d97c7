// ExportedSymbols: the names a module file exports, as the system's tools list them.
//
//   EXPECT_EQ(ExportedSymbols(kTransformationModulePath),
//   std::set<std::string>{"GetClassFactory"});
#pragma once

#include <set>
#include <string>

namespace Tavix::Testing {

/// The names (as the linker spells them, mangled) that the module file at `path` exports: on ELF
/// platforms its defined dynamic symbols as `nm -D --defined-only` lists them, less the section
/// markers the static linker defines in every shared object; on Windows the names of its PE
/// export table. Adds a test failure, and returns what was read, when the file cannot be read.
std::set<std::string> ExportedSymbols(const std::string& path);

}  // namespace Tavix::Testing
