// The dynamic symbol tables of both modules: each defines exactly what a host binds to and
// nothing else, so that no implementation detail of one module can interpose on another's.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "support/ModulePaths.h"

namespace Tavix::Testing {
namespace {

/// What the static linker may define in any shared object on its own (start and end of sections,
/// the old-style initialisers); none of them is code of the module.
const std::set<std::string> kToolchainSymbols{"_init", "_fini", "_edata", "_end", "__bss_start"};

/// The defined dynamic symbols of `path`, as `nm -D --defined-only` lists them (mangled names).
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  const std::string command = std::string(TAVIX_NM) + " -D --defined-only '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::set<std::string> symbols;
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return symbols;
  }
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    // "<address> <kind> <name>"
    std::istringstream fields(line);
    std::string address;
    std::string kind;
    std::string name;
    if (fields >> address >> kind >> name && kToolchainSymbols.count(name) == 0) {
      symbols.insert(name);
    }
  }
  EXPECT_EQ(pclose(pipe.release()), 0) << command << " failed";
  return symbols;
}

struct TestCase {
  const char* path;               // the module file
  std::set<std::string> exports;  // every symbol it must define, mangled
};

TEST(ExportListTest, EachModuleDefinesExactlyItsExports) {
  const TestCase kCases[] = {
      // The utilities module: its entry and its own copies of the framework value types'
      // members (QMF_GUID::operator=, _Bool::operator=, _Bool::operator bool() and its const
      // form).
      {kUtilitiesModulePath,
       {"GetClassFactory", "_ZN5Tavix8QMF_GUIDaSERKS0_", "_ZN5Tavix5_BoolaSERKS0_",
        "_ZN5Tavix5_BoolcvbEv", "_ZNK5Tavix5_BoolcvbEv"}},
      // The reference module: its entry only.
      {kTransformationModulePath, {"GetClassFactory"}},
  };
  for (const TestCase& c : kCases) {
    const std::set<std::string> symbols = DefinedDynamicSymbols(c.path);
    for (const std::string& name : c.exports) {
      EXPECT_EQ(symbols.count(name), 1U) << c.path << " does not export " << name;
    }
    for (const std::string& name : symbols) {
      EXPECT_EQ(c.exports.count(name), 1U) << c.path << " also exports " << name;
    }
  }
}

}  // namespace
}  // namespace Tavix::Testing
